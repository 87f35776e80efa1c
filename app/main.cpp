// parking: the game's executable.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/core/log.h"
#include "engine/store/open_store.h"
#include "host/host.h"
#include "state/scenes.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Parking: drive an auto-rickshaw, a jeep or a bus into its bay."};
  app.set_version_flag("--version", std::string("parking ") + PARKING_VERSION);

  bool headless = false;
  std::string scene(state::scenes::kBoot);
  std::optional<std::string> settings_path;
  std::optional<int> frames;
  std::optional<double> seconds;
  bool no_adverts = false;

  app.add_flag("--headless", headless, "Run without a window or sound device");
  app.add_option("--scene", scene, "The scene to open first (default: the boot scene)");
  app.add_option("--settings", settings_path, "Path of the settings store (default: the user's data folder)");
  auto* f = app.add_option("--frames", frames, "Run this many frames, then exit")->check(CLI::PositiveNumber);
  app.add_option("--seconds", seconds, "Run this many seconds of frames, then exit")
      ->check(CLI::PositiveNumber)
      ->excludes(f);
  app.add_flag("--no-adverts", no_adverts, "Never show adverts");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  host::Options opts;
  opts.store = eng::open_settings_store(settings_path);
  opts.adverts = !no_adverts;
  host::Host game(std::move(opts));
  if (!game.start(scene)) {
    std::fprintf(stderr, "parking: --scene: no scene named \"%s\"; scenes are:", scene.c_str());
    for (auto& n : game.runtime().scene_names()) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  constexpr double dt = 1.0 / 60.0;
  const long long limit = frames ? *frames : seconds ? static_cast<long long>(*seconds / dt + 0.5) : -1;
  if (!headless) eng::log("parking: no window backend in this build yet; running headless in real time");
  const bool paced = !headless && limit < 0;
  auto next = std::chrono::steady_clock::now();
  for (long long i = 0; (limit < 0 || i < limit) && !g_stop && !game.device().quit_requested(); ++i) {
    game.run_frames(1, dt);
    if (paced || (!headless)) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  game.shutdown();
  return 0;
}
