// The game's executable: its command line, the window loop and the headless runs.
#include "app/game_main.h"

#include <CLI/CLI.hpp>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/sdl_audio.h"
#include "engine/core/log.h"
#include "engine/platform/output_file.h"
#include "engine/platform/screenshot.h"
#include "engine/platform/window.h"
#include "engine/store/open_store.h"
#include "engine/store/store_files.h"
#include "host/host.h"
#include "scenario/recorder.h"
#include "scenario/runner.h"
#include "scenario/scene_dump.h"
#include "scenes/content_dir.h"
#include "state/controls_card.h"
#include "state/graphics_quality.h"
#include "state/scenes.h"
#include "state/window_geometry.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

// The quality named on the command line, else the stored one.
eng::QualityLevel chosen_quality(const std::optional<std::string>& name, eng::SettingsStore& store) {
  if (name)
    if (auto q = eng::quality_level(*name)) return *q;
  return state::graphics_quality(store);
}

// After a scenario (played headless, as always): lends the runner's game to a
// window that draws the state the script left once and writes it as a PNG.
// The exit code stays the scenario's; a picture that cannot be taken makes a
// passing run exit 1.
void screenshot_after_scenario(scenario::Runner& runner,
                               scenario::Result& result,
                               const std::string& png,
                               eng::QualityLevel quality) {
  host::Host& game = runner.host();
  eng::GameWindow::Config wc;
  wc.vsync = false;
  std::string err;
  auto window = eng::GameWindow::open(wc, game.runtime(), game.input(), game.device(), &err);
  if (!window) {
    std::fprintf(stderr, "parking: --screenshot %s: no window to take it from (%s)\n", png.c_str(), err.c_str());
    if (result.exit_code == 0) result.exit_code = 1;
    return;
  }
  window->set_quality(eng::render_quality(quality));
  window->render();
  if (!eng::take_screenshot(png, &err)) {
    std::fprintf(stderr, "parking: %s\n", err.c_str());
    if (result.exit_code == 0) result.exit_code = 1;
    return;
  }
  window->present(false);
}

// The files the game reads while it runs: a file it writes must not be one of
// them (a recording over its own script would truncate the script before it
// is read; over the settings, the store the game is using).
std::vector<std::string> own_inputs(const std::optional<std::string>& scenario_file,
                                    const std::optional<std::string>& settings_path) {
  std::vector<std::string> in;
  if (scenario_file) in.push_back(*scenario_file);
  const std::string store = settings_path ? *settings_path : eng::default_store_path();
  in.push_back(store);
  for (const char* suffix : eng::store_files::kJournalSuffixes) in.push_back(store + suffix);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(scenes::content_dir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) in.push_back(it->path().string());
  in.push_back(PARKING_FONT_PATH);
  in.push_back(PARKING_FONT_BOLD_PATH);
  return in;
}

// A recording or picture that could not be written fails a run that passed.
int with_write_error(int code, const std::string& error) {
  if (error.empty()) return code;
  std::fprintf(stderr, "parking: %s\n", error.c_str());
  return code == 0 ? 1 : code;
}

// --benchmark: plays a recorded drive as fast as it goes with drawing on
// (every frame drawn, finished and shown, no pacing) and reports the frame
// times. The game advances 1/60 s a frame, as the recording did.
int run_benchmark(const std::string& path,
                  const std::optional<std::string>& quality,
                  bool adverts,
                  const app::RunOptions& ro) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "parking: --benchmark %s: cannot read the file\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  scenario::Options so;
  so.adverts = adverts;
  so.extra_scenes = ro.extra_scenes;
  std::ostringstream quiet_out, quiet_err;
  scenario::Runner runner(std::move(so), quiet_out, quiet_err);
  host::Host& game = runner.host();
  eng::GameWindow::Config wc;
  wc.vsync = false;
  std::string err;
  auto window = eng::GameWindow::open(wc, game.runtime(), game.input(), game.device(), &err);
  if (!window) {
    std::fprintf(stderr, "parking: --benchmark needs a window (%s)\n", err.c_str());
    return 2;
  }
  const eng::QualityLevel level = chosen_quality(quality, game.store());
  window->set_quality(eng::render_quality(level));
  using clock = std::chrono::steady_clock;
  std::vector<double> ms;
  auto last = clock::now();
  game.set_after_frame([&] {
    window->pump();
    window->render();
    glFinish();
    window->present(false);
    const auto now = clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  const scenario::Result r = runner.run(text.str(), path);
  game.set_after_frame({});
  if (r.exit_code == 2) {
    std::fprintf(stderr, "%s", quiet_err.str().c_str());
    return 2;
  }
  if (ms.empty()) {
    std::fprintf(stderr, "parking: --benchmark %s: the recording plays no frames\n", path.c_str());
    return 2;
  }
  // The first frames load the scene and upload its meshes and textures; the
  // steady rate leaves out the first second.
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  auto pct = [&](double p) {
    return sorted[std::min(sorted.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5))];
  };
  const double total = std::accumulate(ms.begin(), ms.end(), 0.0);
  const std::size_t skip = std::min<std::size_t>(60, ms.size() - 1);
  const double steady = std::accumulate(ms.begin() + static_cast<std::ptrdiff_t>(skip), ms.end(), 0.0);
  const eng::vec2 size = window->drawable_size();
  std::printf("Benchmark: %s, %dx%d, quality %s\n",
              path.c_str(),
              static_cast<int>(size.x),
              static_cast<int>(size.y),
              eng::quality_name(level));
  std::printf("  frames       %zu\n", ms.size());
  std::printf("  mean         %.2f ms\n", total / static_cast<double>(ms.size()));
  std::printf("  median       %.2f ms\n", pct(0.5));
  std::printf("  p99          %.2f ms\n", pct(0.99));
  std::printf("  worst        %.2f ms\n", sorted.back());
  std::printf("  steady FPS   %.1f\n", static_cast<double>(ms.size() - skip) / (steady / 1000.0));
  const auto st = window->stats();
  std::printf("  last frame   %d draw calls, %d triangles, %d state changes, %d renderers culled\n",
              st.draw_calls,
              st.triangles,
              st.state_changes,
              st.culled);
  return r.exit_code;
}

// The window a person plays in opens as they left it last time (a corrupt
// stored value is reported and the default window used); --fullscreen wins.
void restore_window_geometry(eng::GameWindow::Config& wc, eng::SettingsStore& store, bool fullscreen_asked) {
  std::string warning;
  if (auto g = state::stored_window_geometry(store, &warning)) {
    wc.width = g->width;
    wc.height = g->height;
    wc.position = glm::ivec2(g->x, g->y);
    wc.fullscreen = g->fullscreen;
  } else if (!warning.empty()) {
    eng::log_warning("settings: " + warning);
  }
  if (fullscreen_asked) wc.fullscreen = true;
}

// A quality chosen on the settings page goes to the window at once.
void apply_chosen_quality(eng::Runtime& rt, eng::GameWindow* window) {
  if (!window) return state::on_graphics_quality_chosen(rt, {});
  state::on_graphics_quality_chosen(rt, [window](eng::QualityLevel q) { window->set_quality(eng::render_quality(q)); });
}

// An unknown scene name, for the option that named it.
int no_such_scene(const char* option, const std::string& name, host::Host& game) {
  std::fprintf(stderr, "parking: %s: no scene named \"%s\"; scenes are:", option, name.c_str());
  for (auto& n : game.runtime().scene_names()) std::fprintf(stderr, " %s", n.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}
}  // namespace

namespace app {

int run(int argc, char** argv, const RunOptions& ro) {
  CLI::App app{"Parking: drive an auto-rickshaw, a jeep or a bus into its bay."};
  app.set_version_flag("--version", std::string("parking ") + PARKING_VERSION);

  bool headless = false;
  std::string scene(state::scenes::kBoot);
  std::optional<std::string> settings_path;
  std::optional<int> frames;
  std::optional<double> seconds;
  bool no_adverts = false;
  bool unasked_adverts = false;
  bool verbose = false;
  std::optional<std::string> screenshot;
  bool fullscreen = false;
  std::optional<std::string> scenario_file, record_file, dump_scene, benchmark_file, quality_name;

  app.add_flag("--headless", headless, "Run without a window or sound device");
  auto* scene_opt = app.add_option("--scene", scene, "The scene to open first (default: the boot scene)");
  bool machines = false;
  app.add_flag("--machines", machines, "Open the machine yard (the scene \"Main\") instead of the driving game")
      ->excludes(scene_opt);
  app.add_option("--settings", settings_path, "Path of the settings store (default: the user's data folder)");
  auto* f = app.add_option("--frames", frames, "Run this many frames, then exit")->check(CLI::PositiveNumber);
  // At most a year: the count of frames it makes must fit its integer.
  app.add_option("--seconds", seconds, "Run this many seconds of frames, then exit")
      ->check(CLI::PositiveNumber)
      ->check(CLI::Range(0.0, 31536000.0))
      ->excludes(f);
  auto* no_ads = app.add_flag("--no-adverts", no_adverts, "Never show adverts");
  app.add_flag("--adverts",
               unasked_adverts,
               "Also show the adverts nobody asked for (on pause and at page changes), as the stored setting would")
      ->excludes(no_ads);
  app.add_flag("--verbose", verbose, "Print every diagnostic line (warnings and errors are always printed)");
  app.add_option("--screenshot", screenshot, "After the last frame, write a PNG of the window to this file")
      ->excludes(app.get_option("--headless"));
  app.add_flag("--fullscreen", fullscreen, "Open the window full screen (F11 or alt+enter switch)");
  app.add_option("--scenario",
                 scenario_file,
                 "Run this scenario script and report its expectations (with --screenshot: then draw its last frame)");
  app.add_option("--record", record_file, "Record the playthrough as a scenario script to this file");
  app.add_option("--dump-scene", dump_scene, "Print this scene's tree after its set-up, then exit")
      ->excludes(app.get_option("--scenario"));
  app.add_option(
         "--quality", quality_name, "Graphics quality for this run: low, medium or high (default: the stored choice)")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  app.add_option("--benchmark",
                 benchmark_file,
                 "Play this recorded drive (see --record) as fast as it goes with drawing on and report frame times")
      ->excludes(app.get_option("--scenario"))
      ->excludes(app.get_option("--headless"))
      ->excludes(app.get_option("--dump-scene"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (machines) scene = std::string(state::scenes::kMachineSelector);
  if (verbose) eng::Log::instance().set_echo(eng::Log::Echo::All);
  if (auto bad = settings_path ? eng::settings_path_problem(*settings_path) : std::nullopt)
    return std::fprintf(stderr, "parking: %s\n", bad->c_str()), 2;
  if (benchmark_file) return run_benchmark(*benchmark_file, quality_name, !no_adverts, ro);

  // Refused before anything is opened, so the input is still whole.
  const auto inputs = own_inputs(scenario_file, settings_path);
  for (const auto& [option, out] : {std::pair{"--record", record_file}, std::pair{"--screenshot", screenshot}}) {
    if (out && eng::is_one_of(*out, inputs)) {
      std::fprintf(stderr, "parking: %s %s: that is a file the game reads; write to another\n", option, out->c_str());
      return 2;
    }
  }
  if (record_file && screenshot && eng::is_one_of(*record_file, {*screenshot})) {
    std::fprintf(stderr, "parking: --record and --screenshot name the same file %s\n", record_file->c_str());
    return 2;
  }

  std::unique_ptr<scenario::Recorder> recorder;
  if (record_file) {
    std::string err;
    recorder = scenario::Recorder::open(*record_file, err);
    if (!recorder) {
      std::fprintf(stderr, "parking: %s\n", err.c_str());
      return 2;
    }
  }

  // A scenario plays with a fresh in-memory store unless --settings names one,
  // so it never touches a player's progress.
  if (scenario_file) {
    scenario::Options so;
    so.scene = scene;
    so.settings_path = settings_path;
    so.recorder = recorder.get();
    so.adverts = !no_adverts;
    so.unasked_adverts = unasked_adverts;
    so.verbose = verbose;
    so.extra_scenes = ro.extra_scenes;
    std::function<void(scenario::Runner&, scenario::Result&)> after;
    if (screenshot)
      after = [&](scenario::Runner& r, scenario::Result& res) {
        screenshot_after_scenario(r, res, *screenshot, chosen_quality(quality_name, r.host().store()));
      };
    const int code = scenario::run_file(*scenario_file, std::move(so), std::cout, std::cerr, after).exit_code;
    if (!recorder) return code;
    recorder->close();
    return with_write_error(code, recorder->error());
  }

  if (dump_scene) {
    host::Options dopts;
    dopts.extra_scenes = ro.extra_scenes;
    if (settings_path) dopts.store = eng::open_settings_store(settings_path);
    host::Host dumped(std::move(dopts));
    if (!dumped.start(*dump_scene)) return no_such_scene("--dump-scene", *dump_scene, dumped);
    dumped.runtime().run_start_phase();  // the tree as its first frame's start phase leaves it
    std::cout << scenario::dump_scene(dumped.runtime());
    return 0;
  }

  host::Options opts;
  opts.extra_scenes = ro.extra_scenes;
  opts.store = eng::open_settings_store(settings_path);
  opts.adverts = !no_adverts;
  opts.unasked_adverts = unasked_adverts;
  opts.verbose = verbose;
  // A person playing gets the first-run controls card and the window as they
  // left it; a run that takes a picture, or records a script to be replayed
  // exactly, keeps the standard window and pages.
  const bool personal = !screenshot && !recorder;
  host::Host game(std::move(opts));
  state::allow_first_run_card(game.runtime(), personal);
  if (recorder && game.runtime().has_scene(scene)) recorder->begin(game.runtime(), scene);
  if (!game.start(scene)) return no_such_scene("--scene", scene, game);

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  constexpr double dt = 1.0 / 60.0;
  const long long limit = frames ? *frames : seconds ? static_cast<long long>(*seconds / dt + 0.5) : -1;

  // The window, unless headless or there is no display to open it on.
  std::unique_ptr<eng::GameWindow> window;
  if (!headless) {
    eng::GameWindow::Config wc;
    wc.fullscreen = fullscreen;
    if (personal) restore_window_geometry(wc, game.store(), fullscreen);
    wc.vsync = !screenshot;  // pictures are taken as fast as frames can be drawn
    std::string err;
    window = eng::GameWindow::open(wc, game.runtime(), game.input(), game.device(), &err);
    if (window) {
      window->set_quality(eng::render_quality(chosen_quality(quality_name, game.store())));
      apply_chosen_quality(game.runtime(), window.get());
      game.runtime().set_interpolation(true);  // moving bodies drawn between physics steps
      window->on_focus_lost = [&game, &recorder]() {
        if (recorder) recorder->action("focus-lost");  // the replay does the same then
        // Between two frames: at the runtime's input point, like a click.
        game.runtime().deliver_input([&game] { host::pause_on_focus_loss(game.runtime()); });
      };
      game.set_audio_backend(std::make_unique<eng::SdlAudioBackend>());
    } else {
      std::fprintf(stderr, "parking: %s; running headless\n", err.c_str());
    }
  }
  if (!window) eng::log("audio: no sound device while headless; running silent");

  // A fixed step when frames are counted (pictures and runs repeat exactly);
  // the measured frame time when a person plays.
  const bool fixed_step = limit >= 0 || !window;
  auto last = std::chrono::steady_clock::now();
  auto next = last;
  for (long long i = 0; (limit < 0 || i < limit) && !g_stop && !game.device().quit_requested(); ++i) {
    double step = dt;
    if (window) {
      if (!window->pump()) break;
      const auto now = std::chrono::steady_clock::now();
      if (!fixed_step) step = std::clamp(std::chrono::duration<double>(now - last).count(), 1.0 / 240.0, 1.0 / 15.0);
      last = now;
    }
    if (recorder)
      recorder->before_frame(game.input(), step, window ? window->drawable_size() : scenario::kReferenceCanvas);
    game.run_frames(1, step);
    const bool last_frame = limit >= 0 && i + 1 == limit;
    // A scene that came in at the end of this frame is drawn once its set-up
    // has run, next frame (the picture asked for after the last frame is taken all the same).
    if (window && game.runtime().awaiting_set_up() && !(last_frame && screenshot)) continue;
    if (window) {
      window->render();
      if (last_frame && screenshot) {
        std::string err;
        if (!eng::take_screenshot(*screenshot, &err)) {
          std::fprintf(stderr, "parking: %s\n", err.c_str());
          game.shutdown();
          return 1;
        }
      }
      window->present(!screenshot);
    } else if (!headless) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  if (screenshot && !window) {
    std::fprintf(stderr, "parking: --screenshot %s: no window to take it from (no display)\n", screenshot->c_str());
    game.shutdown();
    return 1;
  }
  if (window) {
    apply_chosen_quality(game.runtime(), nullptr);
    if (personal) state::store_window_geometry(game.store(), window->geometry());
  }
  game.shutdown();
  if (recorder) {
    recorder->close();
    return with_write_error(0, recorder->error());
  }
  return 0;
}

}  // namespace app
