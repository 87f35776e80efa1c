/*
 * Opens an SDL window with a GL context and drives it frame by frame: pump() turns SDL events and
 * polled device state into InputState, render() draws into the back buffer, and present() swaps
 * and, without vsync, sleeps until the next slot. They share one Impl, which holds the SDL handles
 * and points at the caller's Runtime, InputState and DeviceServices. open() installs callbacks
 * that point back into the window, and the destructor takes them out. The screenshot key only sets
 * a flag in pump(); the next render() takes the picture before the swap.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string_view>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/platform/screenshot.h"
#include "engine/platform/user_dirs.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_renderer.h"

namespace eng {

// SDL's codes for keys without a character (arrows, function keys) lie far above ASCII, so they
// give 0 unless the switch lists them. 'A' (65) becomes 'a' (97), '1' stays 49, and Delete (127)
// falls just outside the printable range and gives 0. pump() drops keys that map to 0.
int engine_key_code(int k) {
  if (k >= 'a' && k <= 'z') return k;
  if (k >= 'A' && k <= 'Z') return k - 'A' + 'a';
  switch (k) {
    case SDLK_UP: return key::kUp;
    case SDLK_DOWN: return key::kDown;
    case SDLK_LEFT: return key::kLeft;
    case SDLK_RIGHT: return key::kRight;
    case SDLK_ESCAPE: return key::kEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::kReturn;
    case SDLK_SPACE: return key::kSpace;
    case SDLK_BACKSPACE: return key::kBackspace;
    case SDLK_TAB: return key::kTab;
    case SDLK_LSHIFT: return key::kLeftShift;
    case SDLK_LCTRL: return key::kLeftCtrl;
    case SDLK_F11: return key::kF11;
    case SDLK_F12: return key::kF12;
    default: break;
  }
  // Other printable ASCII keys (digits, punctuation) keep their character code.
  if (k > 32 && k < 127) return k;
  return 0;
}

namespace {
// Whether an executable of that name is in one of $PATH's folders.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry in PATH means the current folder, as in the shell; an unset PATH is read as
    // one such entry.
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
// Whether a window at x, y of width w shows on some display: enough of its
// top edge (where the title bar is) to be grabbed and moved.
bool on_some_display(int x, int y, int w) {
  constexpr int kGrab = 48;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect d;
    if (SDL_GetDisplayBounds(i, &d) != 0) continue;
    // Width of the overlap between window and display, negative when they are apart. On a 1920
    // wide display at 0, a 1280 wide window at x = 1900 overlaps by 1920 - 1900 = 20 pixels, less
    // than 48, so it is rejected. A window narrower than 48 has to overlap with its whole width.
    const int ix = std::min(x + w, d.x + d.w) - std::max(x, d.x);
    const bool top_inside = y >= d.y && y < d.y + d.h - kGrab;
    if (ix >= std::min(kGrab, w) && top_inside) return true;
  }
  return false;
}
}  // namespace

// State shared by the window's methods. `rt`, `input` and `device` belong to the caller and must
// outlive the window, since the destructor still uses the last two; the SDL handles are released
// there by hand. Handles may be null when open() gave up halfway or the device is not there.
struct GameWindow::Impl {
  Runtime* rt = nullptr;
  InputState* input = nullptr;
  DeviceServices* device = nullptr;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::unique_ptr<GlRenderer> scene;
  std::unique_ptr<UiRenderer> ui;
  SDL_GameController* pad = nullptr;
  SDL_Sensor* accel = nullptr;
  bool vsync = false, right_held = false;
  // Fingers now on the screen, by SDL's id. An ended one stays until pump() has reported it once.
  std::map<SDL_FingerID, Touch> touches;
  // The slot the next self-paced frame is due at; it does not move while vsync does the pacing.
  std::chrono::steady_clock::time_point next_frame = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_present = std::chrono::steady_clock::now();
  int fast_frames = 0, paced_frames = 0;
  FrameStats stats;
  // Last mouse position in drawable pixels, kept because the tilt is worked out from it even in a
  // pump() without mouse events.
  vec2 mouse{0};
  int failures_seen = 0;  // the device failures already shown
  std::string notice;  // shown on screen until notice_until
  std::chrono::steady_clock::time_point notice_until{};
  WindowGeometry windowed;  // the last size and position as a normal window
  bool shot_pending = false;

  // There is one notice at a time: a new text replaces the one showing and restarts its time.
  void show_notice(std::string text) {
    notice = std::move(text);
    notice_until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(kNoticeSeconds));
  }
  // Remembers the normal window's rectangle (a full-screen one is not it).
  void note_windowed() {
    // A maximized window is skipped too, so `windowed` keeps the rectangle from before it was
    // maximized.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
      return;
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.width, &windowed.height);
  }

  // On a high-DPI screen the two sizes differ: with a 1280 x 720 window and a 2560 x 1440
  // drawable, x = 100 becomes 200. The max() keeps a window of zero size from dividing by zero.
  vec2 to_pixels(float x, float y) const {  // window coordinates to drawable pixels
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return {x * static_cast<float>(dw) / static_cast<float>(std::max(1, ww)),
            y * static_cast<float>(dh) / static_cast<float>(std::max(1, wh))};
  }
  vec2 canvas() const {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return {static_cast<float>(dw), static_cast<float>(dh)};
  }
  void pointer(PointerEvent::Kind k, int id, const vec2& p) { input->queue_pointer_event({k, id, p}); }
  void open_pad(int index) {
    // The first pad opened stays in use, and further ones are ignored while it is. This also makes
    // a repeated announcement of the same pad harmless, as when SDL queues an added event for one
    // that open() has already taken.
    if (pad || !SDL_IsGameController(index)) return;
    pad = SDL_GameControllerOpen(index);
    if (pad) log(std::string("input: gamepad ") + SDL_GameControllerName(pad) + " connected");
  }
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() {
  Impl& im = *impl_;
  // The provider and the device callbacks may hold raw pointers to this window, so they are
  // removed before anything they reach is freed.
  set_screenshot_provider({});
  if (im.device) {
    im.device->on_vibrate = nullptr;
    im.device->on_open_url = nullptr;
  }
  // The renderers are destroyed while their context is still current, because GL calls made during
  // their cleanup need one. The context goes after them, and the window last.
  if (im.gl) SDL_GL_MakeCurrent(im.window, im.gl);
  im.ui.reset();
  im.scene.reset();
  if (im.pad) SDL_GameControllerClose(im.pad);
  if (im.accel) SDL_SensorClose(im.accel);
  if (im.gl) SDL_GL_DeleteContext(im.gl);
  if (im.window) SDL_DestroyWindow(im.window);
  if (im.input) im.input->set_canvas({1280.0f, 720.0f});  // headless again
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

std::unique_ptr<GameWindow> GameWindow::open(
    const Config& cfg, Runtime& rt, InputState& input, DeviceServices& device, std::string* error) {
  // SDL's error text is copied before the return unwinds open(), so the cleanup of a half-built
  // window cannot replace it.
  auto fail = [&](const std::string& what) -> std::unique_ptr<GameWindow> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  // Has to be set before the window is created; it asks SDL not to request that an X11 compositor
  // be bypassed for this window.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display");
  // Without a display SDL may fall back to an invisible off-screen driver; a
  // player would see nothing, so that only counts when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    // No GameWindow exists yet whose destructor would do this.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "no display (only the " + driver + " video driver is available)";
    return nullptr;
  }
  // From here on an early return destroys `w`, and the destructor's null checks let it clean up
  // whatever was opened so far. The constructor is private, so make_unique cannot be used.
  std::unique_ptr<GameWindow> w(new GameWindow());
  Impl& im = *w->impl_;
  im.rt = &rt;
  im.input = &input;
  im.device = &device;
  // Failures from before the window opened are taken as seen and give no notice.
  im.failures_seen = device.failures();
  // The GL attributes only count for windows and contexts created after them, so they come before
  // SDL_CreateWindow().
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (cfg.position) {
    if (on_some_display(cfg.position->x, cfg.position->y, cfg.width)) {
      x = cfg.position->x;
      y = cfg.position->y;
    } else {
      log("window: the remembered position " + std::to_string(cfg.position->x) + ", " +
          std::to_string(cfg.position->y) + " is off every display; the window opens centred");
    }
  }
  im.window = SDL_CreateWindow(cfg.title.c_str(), x, y, cfg.width, cfg.height, flags);
  if (!im.window) return fail("cannot open a window");
  // Where the normal window is: asked of SDL, or (opened full screen) where
  // it will be when full screen is left.
  im.windowed = {x, y, cfg.width, cfg.height, false};
  // A centred window has no real coordinates in x and y yet, so they are worked out from the first
  // display: 1280 x 720 on a 1920 x 1080 display at 0, 0 gives 320, 180. note_windowed() then
  // replaces this with SDL's own answer, unless the window is full screen or maximized.
  if (SDL_Rect d; x == SDL_WINDOWPOS_CENTERED && SDL_GetDisplayBounds(0, &d) == 0)
    im.windowed = {d.x + (d.w - cfg.width) / 2, d.y + (d.h - cfg.height) / 2, cfg.width, cfg.height, false};
  im.note_windowed();
  im.gl = SDL_GL_CreateContext(im.window);
  if (!im.gl) return fail("no OpenGL 3.3 context");
  SDL_GL_MakeCurrent(im.window, im.gl);
  // Adaptive vsync first, plain vsync next; without either the loop paces itself.
  im.vsync = cfg.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
  // Set outright, so that the driver's default interval does not add a wait to the loop's own
  // pacing.
  if (!im.vsync) SDL_GL_SetSwapInterval(0);
  im.scene = std::make_unique<GlRenderer>();
  im.ui = std::make_unique<UiRenderer>(PARKING_FONT_PATH, PARKING_FONT_BOLD_PATH);

  // Gamepad and sensor are optional: if either subsystem fails to start, the window still opens
  // and pump() takes the tilt from the next source.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) im.open_pad(i);
  }
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumSensors() && !im.accel; ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) im.accel = SDL_SensorOpen(i);
  }
  // The pad is looked up at each call, so one connected later rumbles too and without one nothing
  // happens. The strength is the same for both motors, for 400 ms.
  device.on_vibrate = [p = &im]() {
    if (p->pad) SDL_GameControllerRumble(p->pad, 0xC000, 0xC000, 400);
  };
  // A browser for the store pages. Only their two addresses (build settings)
  // are ever passed on; anything else is refused here as well.
  device.on_open_url = [](std::string_view url) {
    const bool allowed = url == store_page_url(StorePage::Rate) || url == store_page_url(StorePage::More);
    // The address has to match a store page exactly and be a web address as well, so a build
    // setting with another scheme is not passed on either.
    if (!allowed || !(url.starts_with("https://") || url.starts_with("http://"))) {
      log("device: refused to open \"" + std::string(url) + "\"");
      return false;
    }
    // On a Unix desktop SDL hands the address to xdg-open in a detached
    // process and reports success even when there is none to start, so
    // its presence is checked first.
    if (!on_path("xdg-open")) {
      log("device: no browser for the store page: xdg-open is not installed");
      return false;
    }
    // The view need not end in a null character, which SDL_OpenURL() needs, hence the copy.
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
      log(std::string("device: no browser for the store page: ") + SDL_GetError());
      return false;
    }
    return true;
  };
  GameWindow* self = w.get();
  // Captures a bare pointer, which stays valid when the unique_ptr is handed to the caller because
  // the object itself does not move.
  set_screenshot_provider([self](const std::string& path, std::string* err) { return self->screenshot(path, err); });
  log(std::string("render: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
      (im.vsync ? ", vsync" : ", paced without vsync"));
  return w;
}

bool GameWindow::pump() {
  Impl& im = *impl_;
  InputState& in = *im.input;
  // Set before the events, so that pointer positions handled below meet the current drawable size.
  in.set_canvas(im.canvas());
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // The rest of the queue is still handled after a quit; the caller learns of it from the
      // return value.
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          im.note_windowed();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // The releases of keys, buttons and fingers may go to another window from now on, so
          // whatever is held is let go here; otherwise it would stay pressed. The callback runs
          // last and finds the input already released.
          in.release_all();
          im.rt->pointer_router().clear();
          im.touches.clear();
          in.set_touches({});
          im.right_held = false;
          if (on_focus_lost) on_focus_lost();
        }
        break;
      case SDL_KEYDOWN: {
        // Key repeats from the system are dropped, so a held key gives one key_down().
        if (e.key.repeat) break;
        const SDL_Keycode k = e.key.keysym.sym;
        // The game does not get this key press. The flag waits for render(), as there may be no
        // finished frame to read at this point.
        if (engine_key_code(k) == kScreenshotKey) {
          request_screenshot();
          break;
        }
        if (engine_key_code(k) == kFullscreenKey ||
            ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
          toggle_fullscreen();
          // F11 goes on to the game as an ordinary key after switching, while the Enter of
          // alt+enter does not, so it cannot press something in a menu.
          if (engine_key_code(k) != kFullscreenKey) break;  // alt+enter is only the switch
        }
        if (int c = engine_key_code(k)) in.key_down(c);
        break;
      }
      case SDL_KEYUP:
        if (int c = engine_key_code(e.key.keysym.sym)) in.key_up(c);
        break;
      case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches. They are skipped because the finger events
        // below already report the same touch, and it would count twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        im.mouse = im.to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        in.set_pointer(im.mouse);
        im.pointer(PointerEvent::Kind::Move, 0, im.mouse);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        im.mouse = im.to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        in.set_pointer(im.mouse);
        if (e.button.button == SDL_BUTTON_LEFT) {
          if (down) in.pointer_down();
          else in.pointer_up();
          // A button press is reported twice over: as pointer state just above, and here as a
          // queued event with id 0, the mouse's.
          im.pointer(down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, 0, im.mouse);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          im.right_held = down;
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const vec2 c = im.canvas();
        // SDL gives finger positions as fractions of the window, so 0.5 on a 1280 wide canvas is
        // pixel 640.
        const vec2 p(e.tfinger.x * c.x, e.tfinger.y * c.y);
        // Shifted by one because id 0 is the mouse: SDL finger 0 becomes pointer 1.
        const int id = static_cast<int>(e.tfinger.fingerId) + 1;
        Touch& t = im.touches[e.tfinger.fingerId];
        t.id = id;
        t.position = p;
        t.began = e.type == SDL_FINGERDOWN;
        t.ended = e.type == SDL_FINGERUP;
        im.pointer(e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                   : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                            : PointerEvent::Kind::Move,
                   id,
                   p);
        break;
      }
      // For an added device `which` is an index, as open_pad() expects; for a removed one it is
      // the instance id, hence the different comparison below.
      case SDL_CONTROLLERDEVICEADDED: im.open_pad(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (im.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(im.pad)) == e.cdevice.which) {
          SDL_GameControllerClose(im.pad);
          im.pad = nullptr;
          // Clears sticks, triggers and buttons, which would otherwise keep their last values,
          // since the polling below only clears `connected` without a pad.
          in.gamepad() = GamepadState{};
          log("input: gamepad disconnected");
        }
        break;
      default: break;
    }
  }
  in.set_canvas(im.canvas());  // a resize or fullscreen switch in this batch
  // Touches: the ones that ended were reported once; drop them now.
  {
    std::vector<Touch> list;
    // The list is copied out before the flags change, so InputState sees `began` and `ended` in
    // one pump() only. After that a held finger stays in the map with both cleared, and a lifted
    // one is erased.
    for (auto& [id, t] : im.touches) list.push_back(t);
    in.set_touches(std::move(list));
    for (auto it = im.touches.begin(); it != im.touches.end();) {
      it->second.began = false;
      if (it->second.ended) it = im.touches.erase(it);
      else ++it;
    }
  }
  // Gamepad state.
  GamepadState& g = in.gamepad();
  if (im.pad) {
    auto axis = [&](SDL_GameControllerAxis a) {
      // SDL's axes run from -32768 to 32767, so the lowest value comes out just past -1 and the
      // clamp trims it. A reading of 3000 is about 0.09 and becomes 0; 4000 is about 0.12 and
      // passes, without rescaling.
      const float v = static_cast<float>(SDL_GameControllerGetAxis(im.pad, a)) / 32767.0f;
      return std::fabs(v) < 0.12f ? 0.0f : std::clamp(v, -1.0f, 1.0f);  // dead zone
    };
    g.connected = true;
    g.left_stick = {axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_LEFTY)};
    g.right_stick = {axis(SDL_CONTROLLER_AXIS_RIGHTX), axis(SDL_CONTROLLER_AXIS_RIGHTY)};
    g.left_trigger = std::max(0.0f, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    g.right_trigger = std::max(0.0f, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    g.buttons.clear();
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
      if (SDL_GameControllerGetButton(im.pad, static_cast<SDL_GameControllerButton>(b))) g.buttons.insert(b);
  } else {
    g.connected = false;
  }
  // Tilt: accelerometer, else the gamepad's stick, else the mouse with the right button held.
  if (im.accel) {
    float d[3] = {0, 0, 0};
    // The sensor reports m/s², and dividing by standard gravity gives g. If the reading fails, the
    // last tilt stays.
    if (SDL_SensorGetData(im.accel, d, 3) == 0) in.set_tilt(vec3(d[0], d[1], d[2]) / 9.80665f);
  } else if (im.pad) {
    // The stick's y grows downward, so it is negated. z stays at -1, as for a device lying flat.
    in.set_tilt(vec3(g.left_stick.x, -g.left_stick.y, -1.0f));
  } else if (im.right_held) {
    const vec2 c = im.canvas();
    // Maps the canvas to -1..1 around its centre: on 1280 x 720 the mouse at 960, 180 gives 0.5,
    // -0.5, and the tilt becomes 0.5, 0.5, -1. The clamp covers a mouse dragged outside the
    // window.
    const vec2 n = glm::clamp((im.mouse / c) * 2.0f - 1.0f, vec2(-1), vec2(1));
    in.set_tilt(vec3(n.x, -n.y, -1.0f));
  } else {
    in.set_tilt(vec3(0, 0, -1.0f));
  }
  return open;
}

void GameWindow::render() {
  Impl& im = *impl_;
  SDL_GL_MakeCurrent(im.window, im.gl);
  const vec2 c = im.canvas();
  const int w = static_cast<int>(c.x), h = static_cast<int>(c.y);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<UiCmd> cmds;
  // Without a scene the command list stays empty.
  if (Scene* s = im.rt->scene()) cmds = build_ui(*s, c, im.rt->pointer_router().any_pressed(*s, c));
  // A full-screen page (the boot splash, menu pages) hides the scene: it is not drawn.
  const bool hidden = covers_canvas(cmds, c);
  if (hidden) {
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    im.scene->draw(*im.rt, w, h);
  }
  im.ui->draw(cmds, w, h);
  // The picture asked for with F12 is the frame as played, without notices.
  if (im.shot_pending) {
    // Cleared first, so one key press gives one attempt even when saving fails. The notice that
    // save_screenshot() sets is drawn further down in this same frame, after the pixels were read.
    im.shot_pending = false;
    save_screenshot();
  }
  // What the device could not do, or where a picture went, is said on screen
  // for a few seconds.
  if (im.device && im.device->failures() != im.failures_seen) {
    // Comes after the screenshot, so a device failure in the same frame takes the place of its
    // notice. Several new failures at once show as one, the latest text.
    im.failures_seen = im.device->failures();
    im.show_notice(im.device->failure());
  }
  if (std::chrono::steady_clock::now() < im.notice_until) {
    std::vector<UiCmd> notice;
    add_notice(notice, im.notice, c);
    im.ui->draw(notice, w, h);
  }
  // The scene renderer was not run for a hidden frame, so its counters would be left over from an
  // earlier one; zeros are reported instead.
  im.stats.draw_calls = hidden ? 0 : im.scene->stats().draw_calls;
  im.stats.triangles = hidden ? 0 : im.scene->stats().triangles;
  im.stats.state_changes = hidden ? 0 : im.scene->stats().state_changes;
  im.stats.culled = hidden ? 0 : im.scene->stats().culled;
}

void GameWindow::set_quality(const RenderQuality& q) { impl_->scene->set_quality(q); }

void GameWindow::present(bool pace) {
  using clock = std::chrono::steady_clock;
  Impl& im = *impl_;
  SDL_GL_SwapWindow(im.window);
  const auto now = clock::now();
  // Time from swap to swap. It is taken before the sleep below, so a paced wait counts towards the
  // next frame's figure.
  const double ms = std::chrono::duration<double, std::milli>(now - im.last_present).count();
  im.stats.last_frame_ms = ms;
  im.last_present = now;
  // Some drivers accept a swap interval yet do not wait: notice and pace ourselves.
  if (im.vsync && ++im.paced_frames <= 60) {
    // At 60 Hz frames should be about 16.7 ms apart, so one under 12 ms was not waited for. The
    // decision falls once, at the 60th frame: 46 such frames switch to our own pacing, 45 do not.
    if (ms < 12.0) ++im.fast_frames;
    if (im.paced_frames == 60 && im.fast_frames > 45) {
      im.vsync = false;
      log("render: the driver does not wait for vsync; pacing frames to 60 per second");
    }
  }
  if (!im.vsync && pace) {
    const auto step = std::chrono::microseconds(16667);
    // Counting from the last slot, not from now, keeps late wake-ups from adding up: a frame that
    // overslept by 2 ms gets a wait shorter by 2 ms. More than four steps behind (about 67 ms) the
    // schedule restarts at now, which also covers the first paced frame after vsync was given up.
    im.next_frame += step;
    if (im.next_frame < now - step * 4) im.next_frame = now;  // fell far behind: do not rush to catch up
    std::this_thread::sleep_until(im.next_frame);
  }
}

bool GameWindow::screenshot(const std::string& path, std::string* error) {
  Impl& im = *impl_;
  SDL_GL_MakeCurrent(im.window, im.gl);
  const vec2 c = im.canvas();
  const int w = static_cast<int>(c.x), h = static_cast<int>(c.y);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The back buffer is undefined after a swap, so this belongs between render() and present().
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows start at the bottom; PNG rows at the top. The picture is opaque.
  std::vector<std::uint8_t> flipped(px.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // Output row 0 comes from source row h - 1, so for a height of 720 row 0 is GL row 719 and row
  // 719 is GL row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h - 1 - y) * row),
                row,
                flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  // Byte 3 of each pixel is alpha. Whatever drawing left there is overwritten, or parts of the
  // picture could come out see-through.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return write_png(path, w, h, flipped, error);
}

void GameWindow::request_screenshot() { impl_->shot_pending = true; }

void GameWindow::save_screenshot() {
  Impl& im = *impl_;
  // Asked for at each picture, so a changed folder setting takes effect without reopening the
  // window.
  const std::string folder = screenshot_folder ? screenshot_folder() : pictures_dir().string();
  std::string err;
  const std::filesystem::path path = new_screenshot_path(folder, std::time(nullptr), &err);
  // An empty path means new_screenshot_path() failed and has filled `err`; the || then skips the
  // read-back, so that message is kept. Otherwise `err` comes from screenshot().
  if (path.empty() || !screenshot(path.string(), &err)) {
    log_warning("screenshot: not saved: " + err);
    im.show_notice("Screenshot not saved: " + err);
    return;
  }
  log("screenshot: saved to " + path.string());
  im.show_notice("Screenshot saved to " + path.string());
}

WindowGeometry GameWindow::geometry() const {
  WindowGeometry g = impl_->windowed;
  // Only the rectangle is remembered; whether the window is full screen is asked of SDL at the
  // time of the call.
  g.fullscreen = fullscreen();
  return g;
}

void GameWindow::toggle_fullscreen() {
  Impl& im = *impl_;
  const bool fs = fullscreen();
  // The desktop variant keeps the display's own resolution and scales no modes; 0 goes back to a
  // normal window. The canvas may change size with it, which pump() picks up after its events.
  SDL_SetWindowFullscreen(im.window, fs ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool GameWindow::fullscreen() const {
  return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

vec2 GameWindow::drawable_size() const { return impl_->canvas(); }

// In screen coordinates, which on a high-DPI display can be fewer than the pixels drawable_size()
// gives.
vec2 GameWindow::window_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

GameWindow::FrameStats GameWindow::stats() const { return impl_->stats; }

}  // namespace eng
