// Write latency of the settings store: the worst of 10,000 writes through
// SqliteStore, beside the bare SQLite upsert on a file set up the same way
// (WAL, the same synchronous level, no automatic checkpoint). The goal is a
// worst write under 1 ms, so no write can stall a frame.
//
// Counters (microseconds): max, p99 and mean over the 10,000 writes of each
// iteration. The argument: 0 synchronous=NORMAL (the store's default),
// 1 synchronous=FULL, 2 NORMAL with the helper thread's checkpoints off (to
// show what they cost the writer while 10,000 writes come back to back; at
// the game's pace they run between writes). The raw upsert takes 0 and 1.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWrites = 10000;
constexpr int kKeys = 60;  // about as many keys as the game stores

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
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(file.string() + s);
  return file.string();
}

std::vector<std::string> key_names() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("BuyItem_Rikshaw" + std::to_string(i));
  return keys;
}

template <typename Write>
void measure(benchmark::State& state, Write&& write) {
  const auto keys = key_names();
  std::vector<double> us(kWrites);
  double worst = 0, p99 = 0, mean = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWrites; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      write(keys[static_cast<std::size_t>(i % kKeys)], i);
      us[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    worst = std::max(worst, sorted.back());
    p99 = std::max(p99, sorted[static_cast<std::size_t>(kWrites * 99 / 100)]);
    mean = std::accumulate(us.begin(), us.end(), 0.0) / kWrites;
  }
  state.counters["max_us"] = worst;
  state.counters["p99_us"] = p99;
  state.counters["mean_us"] = mean;
  state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_SqliteStoreWrite(benchmark::State& state) {
  eng::Log::instance().set_echo(true);
  eng::SqliteStoreOptions opts;
  opts.durability = state.range(0) == 1 ? eng::Durability::full : eng::Durability::normal;
  if (state.range(0) == 2) opts.checkpoint_pages = 1 << 30;
  auto store = eng::SqliteStore::open(fresh_file("store.db"), opts);
  measure(state, [&](const std::string& key, int v) { store->write(key, v); });
  state.counters["checkpoints"] = store->status().checkpoints;
  state.counters["log_pages"] = store->status().log_pages;
  store->checkpoint();
}

void BM_RawSqliteUpsert(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(fresh_file("raw.db").c_str(), &db);
  sqlite3_exec(db, state.range(0) == 1 ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID", nullptr, nullptr, nullptr);
  sqlite3_wal_autocheckpoint(db, 0);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value", -1, &st,
                     nullptr);
  measure(state, [&](const std::string& key, int v) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, v);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("upsert failed");
    sqlite3_reset(st);
  });
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// The checkpoint the runtime runs at a scene change, after a level's worth of writes.
void BM_SqliteStoreCheckpoint(benchmark::State& state) {
  auto store = eng::SqliteStore::open(fresh_file("ckpt.db"));
  const auto keys = key_names();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 50; ++i) store->write(keys[static_cast<std::size_t>(i % kKeys)], i);
    state.ResumeTiming();
    store->checkpoint();
  }
}

}  // namespace

BENCHMARK(BM_SqliteStoreWrite)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteUpsert)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteStoreCheckpoint)->Iterations(50)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
