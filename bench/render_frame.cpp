// Frame time and memory of drawn frames: the game advanced one frame, the
// scene and interface drawn and shown, in a real window. Needs a display (run
// under Xvfb for the software-GL numbers in docs/render.md); without one each
// benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "host/host.h"
#include "fixture_scenes/register.h"

namespace {

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void drawn_frames(benchmark::State& state, const char* scene) {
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
  auto window = eng::GameWindow::open(cfg, game.runtime(), game.input(), game.device(), &err);
  if (!window) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) {  // settle: meshes and textures uploaded, vehicles at rest
    window->pump();
    game.run_frames(1);
    window->render();
    window->present(false);
  }
  for (auto _ : state) {
    window->pump();
    game.run_frames(1);
    window->render();
    glFinish();  // count the drawing, not only its submission
    window->present(false);
  }
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["draw_calls"] = window->stats().draw_calls;
  state.counters["triangles"] = window->stats().triangles;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameBootSplash(benchmark::State& s) { drawn_frames(s, "Boot"); }
void BM_FrameVehicleYard(benchmark::State& s) { drawn_frames(s, "PhysicsTest"); }
void BM_FrameDrive(benchmark::State& s) { drawn_frames(s, "GamePlay"); }  // level 1 of the stored vehicle

}  // namespace

BENCHMARK(BM_FrameBootSplash)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameVehicleYard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameDrive)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
