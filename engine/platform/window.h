#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, the event pump that
// feeds eng::InputState (keys, pointer, touches, gamepad, tilt), the interface
// pointer routing, fullscreen switching (F11, alt+enter), high-DPI drawable
// size, frame pacing, gamepad rumble and screenshots (F12 writes one into
// the player's pictures folder and says where, on screen and in the log).
//
// Tilt comes from the first source present: an accelerometer (in g, as the
// handset reports it), else the gamepad's left stick, else the mouse while
// its right button is held (offset from the window centre, -1..1).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/gl_renderer.h"

namespace eng {

class Runtime;
class InputState;
class DeviceServices;

// Maps an SDL key code to the engine's code (letters lower-case, escape 27,
// arrows key::kUp...); 0 for keys the game has no code for.
int engine_key_code(int sdl_keycode);

// The window's own keys (alt+enter switches full screen too).
inline constexpr int kFullscreenKey = key::kF11;
inline constexpr int kScreenshotKey = key::kF12;

// Where and how big the window is: its size and position as a normal window
// (kept while it is full screen), in screen coordinates, and whether it is
// full screen.
struct WindowGeometry {
  int x = 0, y = 0;
  int width = 1280, height = 720;
  bool fullscreen = false;
};

class GameWindow {
 public:
  struct Config {
    int width = 1280, height = 720;
    // A position to restore; it is used only while the window's rectangle
    // lies on one of the displays (a display may have gone since).
    std::optional<glm::ivec2> position;
    std::string title = "Parking";
    bool fullscreen = false;
    bool vsync = true;
  };

  // Opens the window and GL; null with `error` set when there is no display.
  static std::unique_ptr<GameWindow> open(
      const Config& cfg, Runtime& rt, InputState& input, DeviceServices& device, std::string* error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Handles the pending events; false once the player closed the window.
  bool pump();
  // Draws the scene and the interface into the back buffer.
  void render();
  // Shows the back buffer and, with `pace`, waits for the next frame slot
  // when the driver does not pace (no vsync).
  void present(bool pace = true);
  // Reads the frame drawn by the last render() and writes it as a PNG.
  bool screenshot(const std::string& path, std::string* error);

  void toggle_fullscreen();
  bool fullscreen() const;
  WindowGeometry geometry() const;
  // F12: writes the frame the next render() draws into `screenshot_folder`
  // under a time-stamped name, then says where on screen and in the log.
  void request_screenshot();
  // The folder F12 writes into (default: eng::pictures_dir(), asked each time).
  std::function<std::string()> screenshot_folder;
  vec2 drawable_size() const;
  vec2 window_size() const;

  // Called when the window loses the input focus (after input is released).
  std::function<void()> on_focus_lost;

  struct FrameStats {
    double last_frame_ms = 0;
    int draw_calls = 0, triangles = 0, state_changes = 0, culled = 0;
  };
  FrameStats stats() const;

  // Graphics quality of the scene drawing (shadows, resolution, lights, fog).
  void set_quality(const RenderQuality& q);

 private:
  GameWindow();
  void save_screenshot();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
