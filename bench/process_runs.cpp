// Whole-process runs of the game, as a new user would time them: loading
// GamePlay (`--headless --scene GamePlay --frames 1`) against loading the
// boot scene the same way, and 300 s of headless GamePlay
// (`--frames 18000`). Each is run several times, interleaved so both sides
// of a comparison see the same machine load; the medians, the spread (min and
// max) and the ratio are the counters. Goals: GamePlay's load at most 3x the
// boot scene's; 300 s of GamePlay in at most 0.35 s.
//
// Every run starts as a new player's would: with a settings store that does
// not exist yet (in a temporary folder, removed afterwards), so what other
// runs stored (another level, another vehicle) cannot change the figures.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run of the game with these arguments, in milliseconds;
// negative when it did not exit 0.
double run_ms(std::vector<std::string> args) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("parking-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  args.insert(args.begin(), {"--settings", (dir / "settings.db").string()});
  args.insert(args.begin(), PARKING_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 0x1, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&fa);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void spread(benchmark::State& state, const std::string& name, const std::vector<double>& v) {
  state.counters[name + "_median_ms"] = median(v);
  state.counters[name + "_min_ms"] = *std::min_element(v.begin(), v.end());
  state.counters[name + "_max_ms"] = *std::max_element(v.begin(), v.end());
}

void BM_LoadGamePlayAgainstBoot(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> gp, boot;
    for (int i = 0; i < 11; ++i) {
      boot.push_back(run_ms({"--headless", "--scene", "Boot", "--frames", "1"}));
      gp.push_back(run_ms({"--headless", "--scene", "GamePlay", "--frames", "1"}));
    }
    if (std::min(*std::min_element(gp.begin(), gp.end()), *std::min_element(boot.begin(), boot.end())) < 0) {
      state.SkipWithError("a run of the game failed");
      return;
    }
    spread(state, "gameplay", gp);
    spread(state, "boot", boot);
    state.counters["ratio"] = median(gp) / std::max(median(boot), 1e-9);
  }
}
BENCHMARK(BM_LoadGamePlayAgainstBoot)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GamePlay300SecondsWholeProcess(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(run_ms({"--headless", "--scene", "GamePlay", "--frames", "18000"}));
    if (*std::min_element(runs.begin(), runs.end()) < 0) {
      state.SkipWithError("a run of the game failed");
      return;
    }
    spread(state, "run", runs);
    state.counters["realtime_multiple"] = 300000.0 / median(runs);
  }
}
BENCHMARK(BM_GamePlay300SecondsWholeProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
