#pragma once
// The lever scheme every machine controller follows.
//
// A lever slider is a three-position switch: its raw value lies in the upper
// band (12..15), the neutral band (between 8 and 12, both ends excluded) or
// the lower band (5..8); every test is inclusive and made on the raw value,
// so how far into a band the value lies changes nothing. A lever channel is a
// moving part with two commands; a command is active when its key is held
// (polled as held, by key name or key code) or when the channel's slider lies
// in the command's band. Every frame both commands of each channel are tested,
// command 1 first, and each active one runs its motion step:
//
//   stepped rotation:  if the part's reading (one component of its local
//                      Euler angles, 0 <= a < 360) lies in the working range,
//                      turn the part about its own axis by the fixed step;
//                      then read it again and, at or past the limit, snap it
//                      (set its local Euler angles, keeping the other two
//                      components as read or setting them).
//   translation:       if the part's local position component lies in the
//                      working range, move it along its own axis by the
//                      frame's game time (one unit per second); then snap
//                      the whole local position past the limit.
//
// Nothing is cached: every test reads the part afresh. Steps are per frame
// and not scaled by the frame time; translations are.
//
// A controller lists its channels as a table of Rotation or Translation rows
// (see the controllers) and hands it to LeverController::run. A reference the
// scene did not wire stops that frame's handling at its first use, with one
// diagnostic line naming the controller and the field, written once.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class InputState;
class Node;
class Slider;
}  // namespace eng

namespace machines {

// ---- bands -------------------------------------------------------------------

inline constexpr float kSliderMin = 5.0f;
inline constexpr float kSliderMax = 15.0f;
inline constexpr float kSliderStart = 10.0f;

enum class Band { None, Upper, Lower };

// Upper: 12 <= v <= 15; lower: 5 <= v <= 8; anything else: neither.
bool in_band(float value, Band band);

// Before the first frame: maximum 15, then minimum 5, then value 10.
void prepare_slider(eng::Slider& slider);

// ---- keys --------------------------------------------------------------------

// A key polled as held, by the platform's key name ("up", "a") or by its key
// code (97), as each controller's table says; `none` for a command without one.
struct Key {
  std::string_view name{};
  int code = -1;
  bool held(const eng::InputState& in) const;
};
constexpr Key key_name(std::string_view n) { return Key{n, -1}; }
constexpr Key key_code(int c) { return Key{{}, c}; }
inline constexpr Key kNoKey{};

// ---- readings and ranges -----------------------------------------------------

enum class Axis { X, Y, Z };

// A one-sided or two-sided interval with each end inclusive or strict; an
// end not given is open (no test).
struct Span {
  bool has_lo = false, lo_inclusive = true;
  float lo = 0;
  bool has_hi = false, hi_inclusive = true;
  float hi = 0;
  bool none = false;  // no test at all: never holds (a limit the part does not have)

  bool contains(float v) const;

  static constexpr Span any() { return {}; }
  static constexpr Span never() { return Span{.none = true}; }
  static constexpr Span closed(float a, float b) { return Span{true, true, a, true, true, b}; }  // a <= v <= b
  static constexpr Span open(float a, float b) { return Span{true, false, a, true, false, b}; }  // a < v < b
  static constexpr Span half_open(float a, float b) { return Span{true, true, a, true, false, b}; }  // a <= v < b
  static constexpr Span at_least(float a) { return Span{true, true, a, false, true, 0}; }  // v >= a
  static constexpr Span above(float a) { return Span{true, false, a, false, true, 0}; }  // v > a
  static constexpr Span at_most(float b) { return Span{false, true, 0, true, true, b}; }  // v <= b
  static constexpr Span below(float b) { return Span{false, true, 0, true, false, b}; }  // v < b
};

// The component of a part's local Euler angles (degrees, 0 <= a < 360), read
// from its current local rotation.
float angle_of(const eng::Node& part, Axis axis);
// The component of a part's local position.
float position_of(const eng::Node& part, Axis axis);
// Turns a part about its own axis (sign +1 or -1) by `degrees`.
void turn(eng::Node& part, Axis axis, float sign, float degrees);

// What a snap writes: the angles (or position) of `value`, and for each
// component whether it is written (true) or kept as just read (false).
struct Snap {
  eng::vec3 value{0};
  bool set_x = true, set_y = true, set_z = true;
  bool none = false;  // the command has no snap

  eng::vec3 apply(const eng::vec3& read) const;
  static constexpr Snap whole(eng::vec3 v) { return Snap{v, true, true, true}; }
  // Only `axis` is written; the other two keep what was read.
  static Snap only(Axis axis, float v);
  static constexpr Snap nothing() { return Snap{.none = true}; }
};

// ---- the rows of a controller's table ---------------------------------------

// A part referenced by a controller field, with the field's name for the
// missing-reference line.
struct PartRef {
  eng::Node* const* node = nullptr;
  std::string_view field{};
};
struct SliderRef {
  eng::Slider* const* slider = nullptr;  // null: the command has no slider
  std::string_view field{};
};
inline constexpr SliderRef kNoSlider{};

// A further part that turns (and snaps) exactly when the row's part does.
struct Follower {
  PartRef part{};
  float sign = 1;  // own +axis (1) or -axis (-1)
  float step = 0;
  Snap snap = Snap::nothing();
};

// One command of a rotation channel.
struct Rotation {
  Key key = kNoKey;
  SliderRef slider = kNoSlider;
  Band band = Band::None;
  const bool* also_when = nullptr;  // a flag that activates the command too (a held on-screen control)
  const bool* blocked_by = nullptr;  // while true the command does nothing (a latched limit)
  bool* clears = nullptr;  // set false when the command runs (the opposite latch)
  PartRef part{};
  Axis axis = Axis::X;  // the turn axis and the reading tested
  float sign = 1;  // own +axis (1) or -axis (-1)
  float step = 0;  // degrees per frame
  Span range = Span::any();
  Span limit = Span::never();
  Snap snap = Snap::nothing();
  std::string_view log{};  // written to the diagnostic log when the limit holds
  bool* latch = nullptr;  // set true when the limit holds
  std::span<const Follower> followers{};
};

// One command of a translation channel: moves by the frame's game time.
struct Translation {
  Key key = kNoKey;
  SliderRef slider = kNoSlider;
  Band band = Band::None;
  PartRef part{};
  Axis axis = Axis::Y;  // the move axis and the position component tested
  float sign = 1;
  Span range = Span::any();
  Span limit = Span::never();
  eng::vec3 snap_position{0};  // the whole local position set when the limit holds
};

// ---- the diagnostic log ------------------------------------------------------

// The text of a number as the diagnostic log writes it: general format, up
// to seven significant digits ("89.25", "0", "1.2E-06").
std::string number_text(float v);

// A plain line for the diagnostic log: scripts and tests read it, the
// terminal shows it only with --verbose (machine lines can come every frame,
// and the log keeps only the recent ones).
void trace(std::string_view line);

// ---- the controller base ----------------------------------------------------

class LeverController : public eng::Component {
 protected:
  // Whether the command's key is held or its slider lies in its band. False,
  // with `ok` cleared, when the slider it needs is missing.
  bool active(const Key& key, const SliderRef& slider, Band band, bool& ok);

  // Runs the rows in order; false when a missing reference stopped the frame.
  bool run(std::span<const Rotation> rows);
  bool run(std::span<const Translation> rows);
  bool run_one(const Rotation& row);
  bool run_one(const Translation& row);

  // The node behind a reference, or null after writing the missing-reference
  // line (once per field for the life of the component).
  eng::Node* need(const PartRef& ref);
  eng::Slider* need(const SliderRef& ref);
  // Writes the missing-reference line for `field` once.
  void missing(std::string_view field);

  // Prepares the sliders in the given order (maximum, minimum, value).
  void prepare(std::initializer_list<SliderRef> sliders);

  // Loads the selector scene "Main" with a direct load.
  void load_selector();

 private:
  std::set<std::string, std::less<>> warned_;
};

}  // namespace machines
