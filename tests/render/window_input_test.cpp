// The window's event pump on the virtual display: SDL events become the
// engine's key codes, pointer presses reach the widgets, focus loss releases
// everything and calls its handler, alt+enter switches fullscreen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/device/device.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "host/host.h"
#include "picture.h"

namespace {

using namespace eng;

TEST(KeyCodes, SdlKeysMapToTheEngineCodes) {
  struct Row {
    int sdl, engine;
  };
  const Row rows[] = {
      {SDLK_a, 'a'},
      {SDLK_w, 'w'},
      {'A', 'a'},
      {SDLK_ESCAPE, 27},
      {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13},
      {SDLK_SPACE, 32},
      {SDLK_UP, key::kUp},
      {SDLK_DOWN, key::kDown},
      {SDLK_LEFT, key::kLeft},
      {SDLK_RIGHT, key::kRight},
      {SDLK_1, '1'},
      {SDLK_F11, key::kF11},
      {SDLK_LSHIFT, key::kLeftShift},
      {SDLK_F5, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(engine_key_code(r.sdl), r.engine) << r.sdl;
}

class Clicks : public Component {
 public:
  int n = 0;
  void Clicked() { ++n; }
  std::span<const Operation> operations() const override {
    static const Operation ops[] = {op<&Clicks::Clicked>("Clicked")};
    return ops;
  }
};

class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace picture;
    if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::instance().set_echo(false);
    game_ = std::make_unique<host::Host>();
    game_->runtime().register_scene("Buttons", [this](Scene& s) {
      clicks_ = &s.create("Logic").add<Clicks>();
      auto& b = s.create("Canvas").add_child("Go").add<Button>();
      b.rect.anchor_min = b.rect.anchor_max = vec2(0);
      b.rect.offset_min = {100, 100};
      b.rect.offset_max = {300, 200};
      b.on_click.push_back({clicks_, "Clicked", {}});
    });
    ASSERT_TRUE(game_->start("Buttons"));
    std::string err;
    window_ = GameWindow::open({}, game_->runtime(), game_->input(), game_->device(), &err);
    ASSERT_TRUE(window_) << err;
    game_->run_frames(1);
  }
  void key(Uint32 type, SDL_Keycode k, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&e);
  }
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&e);
  }
  std::unique_ptr<host::Host> game_;
  std::unique_ptr<GameWindow> window_;
  Clicks* clicks_ = nullptr;
};

TEST_F(WindowInput, KeysPointerAndFocus) {
  InputState& in = game_->input();
  key(SDL_KEYDOWN, SDLK_w);
  key(SDL_KEYDOWN, SDLK_LEFT);
  window_->pump();
  game_->run_frames(1);
  EXPECT_TRUE(in.held('w'));
  EXPECT_TRUE(in.held(key::kLeft));
  key(SDL_KEYUP, SDLK_w);
  window_->pump();
  game_->run_frames(1);
  EXPECT_FALSE(in.held('w'));
  EXPECT_TRUE(in.held(key::kLeft));

  // A press and release inside the button clicks it; the window is 1280x720, the canvas the same.
  ASSERT_EQ(window_->drawable_size(), vec2(1280, 720));
  EXPECT_EQ(in.canvas(), window_->drawable_size());  // what the pointer is measured in
  mouse(SDL_MOUSEBUTTONDOWN, 150, 150);
  mouse(SDL_MOUSEBUTTONUP, 160, 160);
  window_->pump();
  game_->run_frames(1);  // the frame's input point routes the events
  EXPECT_EQ(clicks_->n, 1);
  EXPECT_EQ(in.pointer(), vec2(160, 160));
  mouse(SDL_MOUSEBUTTONDOWN, 150, 150);
  mouse(SDL_MOUSEBUTTONUP, 600, 600);  // released elsewhere
  window_->pump();
  game_->run_frames(1);
  EXPECT_EQ(clicks_->n, 1);

  // A smaller window: the layout and the pointer scale together.
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 640, 360);
  window_->pump();
  ASSERT_EQ(window_->drawable_size(), vec2(640, 360));
  EXPECT_EQ(in.canvas(), vec2(640, 360));
  mouse(SDL_MOUSEBUTTONDOWN, 75, 75);
  mouse(SDL_MOUSEBUTTONUP, 75, 75);
  window_->pump();
  game_->run_frames(1);
  EXPECT_EQ(clicks_->n, 2);

  // Focus loss: nothing stays held, and the handler runs.
  int lost = 0;
  window_->on_focus_lost = [&] { ++lost; };
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  SDL_PushEvent(&e);
  window_->pump();
  game_->run_frames(1);
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(in.held(key::kLeft));
}

// The store pages open in the desktop's browser (through xdg-open); when none
// can be started, the window says so for a few seconds.
TEST_F(WindowInput, StorePagesOpenInABrowserOrTheWindowSaysSo) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("parking-browser-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "empty");
  const fs::path opened = dir / "opened";
  {
    std::ofstream opener(dir / "bin" / "xdg-open");
    opener << "#!/bin/sh\necho \"$1\" > " << opened.string() << ".part && /bin/mv " << opened.string() << ".part "
           << opened.string() << "\n";
  }
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
  auto read_opened = [&] {
    for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    return line;
  };
  auto notice_share = [&] {
    const fs::path png = dir / "frame.png";  // kept in the folder until the end
    window_->render();
    std::string err;
    EXPECT_TRUE(window_->screenshot(png.string(), &err)) << err;
    const picture::Image im = picture::load(png.string());
    // The band low in the middle: dark behind, with white letters.
    const double dark = im.share(0.24, 0.87, 0.76, 0.93, [](auto p) { return picture::near(p, 34, 39, 52, 25); });
    const double white = im.share(0.24, 0.87, 0.76, 0.93, [](auto p) { return picture::near(p, 255, 255, 255, 40); });
    return std::pair{dark, white};
  };

  setenv("PATH", (dir / "bin").c_str(), 1);
  game_->device().open_store_page(StorePage::Rate);
  EXPECT_EQ(read_opened(), PARKING_RATE_URL);
  EXPECT_EQ(game_->device().failures(), 0);
  const auto [dark_before, white_before] = notice_share();
  EXPECT_LT(dark_before, 0.2);

  setenv("PATH", (dir / "empty").c_str(), 1);
  game_->device().open_store_page(StorePage::More);
  setenv("PATH", path_before.c_str(), 1);
  EXPECT_EQ(game_->device().failures(), 1);
  EXPECT_EQ(game_->device().failure(), kNoBrowserText);
  const auto [dark, white] = notice_share();
  EXPECT_GT(dark, 0.5);
  EXPECT_GT(white, 0.01);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST_F(WindowInput, AltEnterSwitchesFullscreenWithoutAReturnPress) {
  const bool before = window_->fullscreen();
  key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  window_->pump();
  game_->run_frames(1);
  EXPECT_NE(window_->fullscreen(), before);
  EXPECT_FALSE(game_->input().held(key::kReturn));
  window_->toggle_fullscreen();
  EXPECT_EQ(window_->fullscreen(), before);
}

// A virtual game controller stands in for a gamepad: its left stick becomes
// the tilt and the gamepad's stick, its triggers the gamepad's triggers.
TEST_F(WindowInput, GamepadSticksAndTriggers) {
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&d);
  if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
  window_->pump();  // sees the controller arrive
  SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(js, nullptr);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, -32767);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // A virtual trigger spans the whole axis range, rest at -32768: this is a light touch inside the dead zone.
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -31000);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  window_->pump();
  const GamepadState& g = game_->input().gamepad();
  EXPECT_TRUE(g.connected);
  EXPECT_NEAR(g.left_stick.x, 0.5f, 0.01f);
  EXPECT_NEAR(g.left_stick.y, -1.0f, 0.01f);
  EXPECT_NEAR(g.right_trigger, 1.0f, 0.01f);
  EXPECT_EQ(g.left_trigger, 0.0f);
  EXPECT_EQ(g.buttons.count(SDL_CONTROLLER_BUTTON_A), 1u);
  EXPECT_NEAR(game_->input().tilt().x, 0.5f, 0.01f);  // no accelerometer: the stick tilts
  // Vibration rumbles the pad (recorded by the device services as well).
  game_->device().vibrate();
  EXPECT_EQ(game_->device().vibrations(), 1);
  SDL_JoystickDetachVirtual(index);
  window_->pump();
  EXPECT_FALSE(game_->input().gamepad().connected);
}

}  // namespace
