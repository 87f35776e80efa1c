#pragma once
// InputState: what the player does this frame, fed by a backend (SDL) or a
// script, read by components.
//
// Keys are integer codes: printable keys by their lower-case character code
// ('a' = 97, 'w' = 119, ...), escape 27, return 13, space 32, and the arrows
// as kUp/kDown/kLeft/kRight. Names ("up", "left", "a", "escape") map to codes.
//
// Edges: key_down/key_up between frames; pressed() is true in the one frame
// that follows a down event.
//
// Pointer and touch events for the interface are queued here by the window
// or a script and routed to the widgets by the runtime at its input point
// (Runtime::frame step 1, or Runtime::deliver_input between frames), never
// by the feeder itself: a button's handler then always runs where a scene
// load it asks for is held until the handler has returned.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kReturn = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kUp = 273;
inline constexpr int kDown = 274;
inline constexpr int kRight = 275;
inline constexpr int kLeft = 276;
inline constexpr int kLeftShift = 304;
inline constexpr int kLeftCtrl = 306;
inline constexpr int kF11 = 292;
inline constexpr int kF12 = 293;
}  // namespace key

// "escape", "up", "a", "27", "97" -> code; nullopt for an unknown name.
std::optional<int> key_from_name(std::string_view name);
std::string key_name(int code);

struct Touch {
  int id = 0;
  vec2 position{0};  // pixels, origin top-left
  bool began = false, ended = false;
};

// One pointer or touch event for the interface.
struct PointerEvent {
  enum class Kind { Down, Move, Up } kind = Kind::Down;
  int id = 0;  // 0 the mouse, touches by finger id + 1
  vec2 position{0};
};

struct GamepadState {
  bool connected = false;
  vec2 left_stick{0}, right_stick{0};  // -1..1, +y down as the device reports
  float left_trigger = 0, right_trigger = 0;  // 0..1
  std::set<int> buttons;  // SDL game controller button indices
};

class InputState {
 public:
  // --- fed by backends and scripts
  void key_down(int code);
  void key_up(int code);
  void set_tilt(const vec3& t) { tilt_ = t; }
  void set_pointer(const vec2& p) { pointer_ = p; }
  void pointer_down() {
    pointer_held_ = true;
    pointer_pressed_ = true;
  }
  void pointer_up() {
    pointer_held_ = false;
    pointer_released_ = true;
  }
  void set_touches(std::vector<Touch> t) { touches_ = std::move(t); }
  GamepadState& gamepad() { return gamepad_; }
  void release_all();  // focus lost: nothing stays held
  // An event for the interface, routed at the runtime's next input point.
  void queue_pointer_event(const PointerEvent& e) { pointer_events_.push_back(e); }
  // The events queued so far, in their order; the queue is left empty.
  std::vector<PointerEvent> take_pointer_events();
  // The pixel size of the canvas that pointer and touch positions are
  // measured in: the window's drawable size, or the 1280x720 reference
  // canvas while headless.
  void set_canvas(const vec2& size) { canvas_ = size; }
  const vec2& canvas() const { return canvas_; }

  // Called by the runtime: edges of the last feed become this frame's presses.
  void begin_frame();
  void end_frame();

  // --- read by components
  bool held(int code) const { return held_.count(code) != 0; }
  bool pressed(int code) const { return pressed_.count(code) != 0; }  // went down this frame
  bool released(int code) const { return released_.count(code) != 0; }
  bool held(std::string_view name) const;
  bool pressed(std::string_view name) const;
  const vec3& tilt() const { return tilt_; }
  const vec2& pointer() const { return pointer_; }
  bool pointer_held() const { return pointer_held_; }
  bool pointer_pressed() const { return pointer_pressed_now_; }
  bool pointer_released() const { return pointer_released_now_; }
  const std::vector<Touch>& touches() const { return touches_; }
  const GamepadState& gamepad() const { return gamepad_; }
  const std::set<int>& held_keys() const { return held_; }
  // Edges fed since the last frame that no frame has seen yet (the recorder
  // writes them, in their order, before the frame they reach).
  const std::set<int>& pending_downs() const { return pending_down_; }
  const std::set<int>& pending_ups() const { return pending_up_; }
  bool pointer_press_pending() const { return pointer_pressed_; }
  bool pointer_release_pending() const { return pointer_released_; }

 private:
  std::set<int> held_, pressed_, released_, pending_down_, pending_up_;
  vec3 tilt_{0};
  vec2 pointer_{0};
  bool pointer_held_ = false, pointer_pressed_ = false, pointer_released_ = false;
  bool pointer_pressed_now_ = false, pointer_released_now_ = false;
  std::vector<Touch> touches_;
  GamepadState gamepad_;
  std::vector<PointerEvent> pointer_events_;
  vec2 canvas_{1280.0f, 720.0f};
};

}  // namespace eng
