// Latency of the settings store on the game's thread, beside a raw SQLite
// upsert on the same kind of file (WAL, the same synchronous level, no
// automatic checkpoint) as the anchor: what the game would pay doing the
// commits and checkpoints itself. The goal: no write and no scene change
// stalls the game's thread over 1 ms.
//
//   BM_BackToBack/<d>      10,000 writes without pause over 60 keys.
//                          d: 0 NORMAL (the default), 1 FULL.
//   BM_RawBackToBack/<d>   the same through a bare upsert.
//   BM_GamePace            the game's pattern: 5 writes of changing values,
//                          then the rest of a 16 ms frame; a scene change
//                          (checkpoint()) every 60 frames; 600 frames.
//   BM_RawGamePace         the same pattern with the commits and the
//                          scene-change checkpoint on the calling thread,
//                          on the same file.
//   BM_AfterPause          40 bursts of 5 writes, each after 0.6 s without
//                          one, as the game writes (a purchase, a finished
//                          level): the store's thread is asleep each time.
//   BM_Open/<keys>         opening an existing store, its integrity check included.
//   BM_PageCheck/<c>/<keys> the page check alone: 0 quick_check, 1 integrity_check.
//
// Counters (microseconds): max_us, p99_us, p50_us, mean_us of the writes;
// for the game-pace cases also ckpt_max_us (the scene-change call) and
// first_after_ckpt_max_us (the worst first write after a checkpoint).
// Each paced write also says whether the thread lost its CPU during it
// (getrusage, read outside the timed span): max_ran_through_us is the worst
// write that kept its CPU throughout, and max_cpu_us the most CPU time a
// write used (the two getrusage calls around it included; on a virtual
// machine, time the host gave the CPU to others is not counted): the cost
// of the write itself;
// over_1ms counts the writes over 1 ms, and of them blocked_over_1ms those
// that slept (a lock, a wait for I/O: the store's fault) and
// preempted_over_1ms those the scheduler stopped for another thread (the
// machine's: on a busy machine that happens to any code, about as often as
// the time it takes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kWrites = 10000;
constexpr int kKeys = 60;  // about as many keys as the game stores
constexpr int kFrames = 600;
constexpr int kWritesPerFrame = 5;
constexpr int kFramesPerScene = 60;

// The benchmark's folder, removed when the program ends.
struct BenchFolder {
  fs::path dir = fs::temp_directory_path() / ("parking-bench-" + std::to_string(getpid()));
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::string fresh_file(const char* name) {
  static BenchFolder folder;
  const fs::path& dir = folder.dir;
  fs::create_directories(dir);
  const fs::path file = dir / name;
  for (const char* s : {"", "-wal", "-shm", "-pending"}) fs::remove(file.string() + s);
  return file.string();
}

std::vector<std::string> key_names() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("BuyItem_Rikshaw" + std::to_string(i));
  return keys;
}

double us_since(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

void report(benchmark::State& state, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  state.counters["max_us"] = us.back();
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["mean_us"] = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
}

// One paced write: how long it took and whether the thread gave up its CPU
// meanwhile, by sleeping (voluntary) or by being preempted (involuntary).
struct Timed {
  double us = 0;
  double cpu_us = 0;  // the thread's own CPU time (a virtual machine's stolen time not counted)
  bool slept = false, preempted = false;
};

double cpu_us(const rusage& r) {
  return 1e6 * static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

template <typename Write>
Timed timed(Write&& write) {
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const auto t0 = Clock::now();
  write();
  Timed t{us_since(t0)};
  getrusage(RUSAGE_THREAD, &after);
  t.cpu_us = cpu_us(after) - cpu_us(before);
  t.slept = after.ru_nvcsw != before.ru_nvcsw;
  t.preempted = after.ru_nivcsw != before.ru_nivcsw;
  return t;
}

void report_paced(benchmark::State& state, const std::vector<Timed>& writes) {
  std::vector<double> us;
  double ran_through = 0, cpu = 0;
  int over = 0, blocked = 0, preempted = 0;
  for (const Timed& t : writes) {
    us.push_back(t.us);
    if (!t.slept && !t.preempted) ran_through = std::max(ran_through, t.us);
    cpu = std::max(cpu, t.cpu_us);
    if (t.us > 1000) {
      ++over;
      blocked += t.slept ? 1 : 0;
      preempted += t.preempted && !t.slept ? 1 : 0;
    }
  }
  report(state, std::move(us));
  state.counters["max_ran_through_us"] = ran_through;
  state.counters["max_cpu_us"] = cpu;
  state.counters["over_1ms"] = over;
  state.counters["blocked_over_1ms"] = blocked;
  state.counters["preempted_over_1ms"] = preempted;
}

// A bare connection set up as the store sets up its own.
struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  Raw(const std::string& file, bool full) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 full ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                 nullptr,
                 nullptr,
                 nullptr);
    sqlite3_exec(db, "PRAGMA journal_size_limit = 1048576", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
        nullptr,
        nullptr,
        nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
        -1,
        &st,
        nullptr);
  }
  ~Raw() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  bool upsert(const std::string& key, int v) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, v);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    return ok;
  }
  void checkpoint() { sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }
};

template <typename Write>
std::vector<double> back_to_back(Write&& write) {
  const auto keys = key_names();
  std::vector<double> us(kWrites);
  for (int i = 0; i < kWrites; ++i) {
    const auto t0 = Clock::now();
    write(keys[static_cast<std::size_t>(i % kKeys)], i);
    us[static_cast<std::size_t>(i)] = us_since(t0);
  }
  return us;
}

void BM_BackToBack(benchmark::State& state) {
  eng::SqliteStoreOptions opts;
  opts.durability = state.range(0) == 1 ? eng::Durability::full : eng::Durability::normal;
  for (auto _ : state) {
    auto store = eng::SqliteStore::open(fresh_file("store.db"), opts);
    report(state, back_to_back([&](const std::string& key, int v) { store->write(key, v); }));
    store->settle();
    state.counters["checkpoints"] = store->status().checkpoints;
    state.counters["log_pages"] = store->status().log_pages;
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_RawBackToBack(benchmark::State& state) {
  for (auto _ : state) {
    Raw raw(fresh_file("raw.db"), state.range(0) == 1);
    report(state, back_to_back([&](const std::string& key, int v) {
             if (!raw.upsert(key, v)) state.SkipWithError("upsert failed");
           }));
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}

// The game's pattern; `write` and `scene_change` run on this thread.
template <typename Write, typename SceneChange>
void game_pace(benchmark::State& state, Write&& write, SceneChange&& scene_change) {
  const auto keys = key_names();
  std::vector<Timed> writes;
  std::vector<double> checkpoints, first_after;
  bool after_checkpoint = false;
  int value = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    const auto frame_start = Clock::now();
    for (int i = 0; i < kWritesPerFrame; ++i) {
      ++value;  // always a new value, so no write is skipped as unchanged
      const std::string& key = keys[static_cast<std::size_t>((frame * kWritesPerFrame + i) % kKeys)];
      writes.push_back(timed([&] { write(key, value); }));
      if (after_checkpoint) first_after.push_back(writes.back().us);
      after_checkpoint = false;
    }
    if (frame % kFramesPerScene == kFramesPerScene - 1) {
      const auto t0 = Clock::now();
      scene_change();
      checkpoints.push_back(us_since(t0));
      after_checkpoint = true;
    }
    std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16667));
  }
  report_paced(state, writes);
  state.counters["ckpt_max_us"] = *std::max_element(checkpoints.begin(), checkpoints.end());
  state.counters["first_after_ckpt_max_us"] = *std::max_element(first_after.begin(), first_after.end());
}

void BM_GamePace(benchmark::State& state) {
  for (auto _ : state) {
    auto store = eng::SqliteStore::open(fresh_file("pace.db"));
    game_pace(
        state, [&](const std::string& key, int v) { store->write(key, v); }, [&] { store->checkpoint(); });
  }
}

void BM_RawGamePace(benchmark::State& state) {
  for (auto _ : state) {
    // The same file the store used, as the game would have it.
    const std::string file = fresh_file("pace.db");
    eng::SqliteStore::open(file);
    Raw raw(file, false);
    game_pace(
        state, [&](const std::string& key, int v) { raw.upsert(key, v); }, [&] { raw.checkpoint(); });
  }
}

void BM_AfterPause(benchmark::State& state) {
  constexpr int kBursts = 40;
  const auto keys = key_names();
  for (auto _ : state) {
    auto store = eng::SqliteStore::open(fresh_file("pause.db"));
    std::vector<Timed> writes;
    int value = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      for (int i = 0; i < kWritesPerFrame; ++i) {
        ++value;
        const std::string& key = keys[static_cast<std::size_t>(value % kKeys)];
        writes.push_back(timed([&] { store->write(key, value); }));
      }
    }
    report_paced(state, writes);
  }
}

void BM_Open(benchmark::State& state) {
  const std::string file = fresh_file("open.db");
  {
    auto store = eng::SqliteStore::open(file);
    for (int i = 0; i < state.range(0); ++i) store->write("BuyItem_Rikshaw" + std::to_string(i), i);
  }
  state.counters["file_kib"] = static_cast<double>(fs::file_size(file)) / 1024.0;
  for (auto _ : state) {
    auto store = eng::SqliteStore::open(file);
    benchmark::DoNotOptimize(store->read("BuyItem_Rikshaw1"));
  }
}

// The open-time page check alone: 0 quick_check, 1 integrity_check, on a
// store of range(1) keys.
void BM_PageCheck(benchmark::State& state) {
  const std::string file = fresh_file("check.db");
  {
    auto store = eng::SqliteStore::open(file);
    for (int i = 0; i < state.range(1); ++i) store->write("BuyItem_Rikshaw" + std::to_string(i), i);
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  const char* sql = state.range(0) == 1 ? "PRAGMA integrity_check" : "PRAGMA quick_check";
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_PageCheck)->Args({0, 60})->Args({1, 60})->Args({0, 3000})->Args({1, 3000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackToBack)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBackToBack)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamePace)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGamePace)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterPause)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(60)->Arg(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
