// Frame time and memory of drawn frames: the game advanced one frame, the
// scene and interface drawn and shown, in a real window, beside the anchor of
// an empty frame (a clear and a swap, nothing drawn) in the same run. The
// drive is measured at each graphics quality (goals at 1280x720 on software
// GL: at most 16.7 ms at the default, medium; at most 8 ms at low), with its
// draw calls, triangles, state changes and culled renderers per frame. Needs
// a display (run under Xvfb for the software-GL numbers in docs/render.md);
// without one each benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "fixture_scenes/register.h"
#include "host/host.h"
#include "state/graphics_quality.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// CPU time of the whole process (the software rasteriser's threads included)
// per frame: the work a frame takes, less swayed than its wall time by other
// jobs on a loaded machine.
void cpu_per_frame(benchmark::State& state, double since) {
  state.counters["cpu_ms_per_frame"] = 1000.0 * (cpu_seconds() - since) /
                                       static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void drawn_frames(benchmark::State& state,
                  const char* scene,
                  eng::QualityLevel quality = state::kDefaultQuality,
                  bool empty = false) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under Xvfb (xvfb-run -s '-screen 0 1280x720x24' bench_render_frame)");
    return;
  }
  eng::Log::instance().set_echo(false);
  host::Host game{fixture_scenes::host_options()};
  if (!game.start(scene)) {
    state.SkipWithError((std::string("no scene ") + scene).c_str());
    return;
  }
  eng::GameWindow::Config cfg;
  cfg.vsync = false;
  std::string err;
  // On a loaded machine the X server sometimes refuses a new connection for a
  // moment (SDL then finds only its off-screen driver): try again shortly.
  auto window = eng::GameWindow::open(cfg, game.runtime(), game.input(), game.device(), &err);
  for (int attempt = 0; !window && attempt < 3; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    window = eng::GameWindow::open(cfg, game.runtime(), game.input(), game.device(), &err);
  }
  if (!window) {
    state.SkipWithError(err.c_str());
    return;
  }
  window->set_quality(eng::render_quality(quality));
  if (empty) {
    // The anchor: what a frame costs with nothing drawn.
    const double cpu0 = cpu_seconds();
    for (auto _ : state) {
      window->pump();
      glClearColor(0.5f, 0.6f, 0.7f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glFinish();
      window->present(false);
    }
    cpu_per_frame(state, cpu0);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    return;
  }
  for (int i = 0; i < 30; ++i) {  // settle: meshes and textures uploaded, vehicles at rest
    window->pump();
    game.run_frames(1);
    window->render();
    window->present(false);
  }
  const double cpu0 = cpu_seconds();
  for (auto _ : state) {
    window->pump();
    game.run_frames(1);
    window->render();
    glFinish();  // count the drawing, not only its submission
    window->present(false);
  }
  cpu_per_frame(state, cpu0);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["draw_calls"] = window->stats().draw_calls;
  state.counters["triangles"] = window->stats().triangles;
  state.counters["state_changes"] = window->stats().state_changes;
  state.counters["culled"] = window->stats().culled;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyClearSwap(benchmark::State& s) { drawn_frames(s, "Boot", state::kDefaultQuality, true); }
void BM_FrameBootSplash(benchmark::State& s) { drawn_frames(s, "Boot"); }
void BM_FrameVehicleYard(benchmark::State& s) { drawn_frames(s, "PhysicsTest"); }
// Level 1 of the stored vehicle (the auto-rickshaw in a fresh store).
void BM_FrameDrive(benchmark::State& s) { drawn_frames(s, "GamePlay"); }
void BM_FrameDriveLow(benchmark::State& s) { drawn_frames(s, "GamePlay", eng::QualityLevel::Low); }
void BM_FrameDriveHigh(benchmark::State& s) { drawn_frames(s, "GamePlay", eng::QualityLevel::High); }

}  // namespace

BENCHMARK(BM_EmptyClearSwap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameBootSplash)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameVehicleYard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameDrive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameDriveHigh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameDriveLow)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
