// The store under failing I/O, in the way SQLite tests itself: a short
// session runs once for every N with the Nth read, write, sync or lock call
// failing, and once for every N with the power going at the Nth write (the
// writes not yet synced then lost). After each, the file passes the
// integrity check, nothing stored before is lost, and what was lost was said.
#include <random>

#include "engine/store/sqlite_store.h"
#include "store/store_fixture.h"
#include "store/test_vfs.h"

namespace {

using namespace store_test;
using eng::SqliteStore;
using eng::StoreMode;

using Values = std::map<std::string, std::int32_t>;
using Write = std::pair<std::string, std::int32_t>;

// The store's values before the session (written through the default VFS).
Values baseline() {
  Values v;
  for (int i = 0; i < 10; ++i) v["key " + std::to_string(i)] = 100 + i;
  return v;
}

// The session's writes: rounds of five, each round ended by a checkpoint.
constexpr int kRounds = 4;
std::vector<Write> round_writes(int round) {
  std::vector<Write> w;
  for (int i = 0; i < 5; ++i) w.emplace_back("key " + std::to_string((round * 3 + i) % 14), 1000 * (round + 1) + i);
  return w;
}

void make_baseline(const std::string& file) {
  auto store = SqliteStore::open(file);
  for (const auto& [k, v] : baseline()) store->write(k, v);
}

// The values after the first `n` writes of the session.
Values after_writes(std::size_t n) {
  Values v = baseline();
  std::size_t done = 0;
  for (int r = 0; r < kRounds; ++r)
    for (const auto& [k, x] : round_writes(r))
      if (done++ < n) v[k] = x;
  return v;
}

struct Session {
  StoreMode mode = StoreMode::memory_only;
  std::size_t durable = 0;  // writes that a completed checkpoint synced before the power went
  bool cut_while_open = false;  // the power went before the last round began
};

Session run_session(const std::string& file) {
  Session s;
  eng::SqliteStoreOptions o;
  o.vfs = TestVfs::kName;
  auto store = SqliteStore::open(file, o);
  s.mode = store->status().mode;
  std::size_t written = 0;
  for (int r = 0; r < kRounds; ++r) {
    if (r == kRounds - 1) s.cut_while_open = TestVfs::instance().cut();
    for (const auto& [k, v] : round_writes(r)) {
      store->write(k, v);
      ++written;
      if (store->read(k) != v) ADD_FAILURE() << "the session does not read back its write of " << k;
    }
    store->checkpoint();
    store->settle();
    if (!TestVfs::instance().cut()) s.durable = written;
  }
  return s;
}

std::string lines() {
  std::string all;
  for (const auto& l : eng::Log::instance().lines()) all += l + "\n";
  return all;
}

bool moved_aside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("corrupt") != std::string::npos) return true;
  return false;
}

using FaultTest = StoreTest;

TEST_F(FaultTest, EachFailedCallLeavesASoundFileAndWhatWasLostIsSaid) {
  TestVfs& vfs = TestVfs::instance();
  const std::string file = path("settings.db");
  const Values expected = after_writes(SIZE_MAX);
  const char* names[] = {"read", "write", "sync", "lock"};
  for (int op = 0; op < TestVfs::kOps; ++op) {
    // A clean run counts the calls of this kind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    make_baseline(file);
    vfs.reset();
    run_session(file);
    const int calls = vfs.count(static_cast<TestVfs::Op>(op));
    ASSERT_GT(calls, 0) << names[op];
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(names[op]) + " call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
      fs::remove_all(dir);
      fs::create_directories(dir);
      make_baseline(file);
      eng::Log::instance().clear();
      vfs.reset();
      vfs.fail_at(static_cast<TestVfs::Op>(op), n);
      const Session s = run_session(file);
      vfs.reset();

      EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
      EXPECT_FALSE(moved_aside(dir)) << "a failed call made the store move the file aside\n" << lines();
      const Values stored = SqliteStore::open(file)->snapshot();
      if (s.mode != StoreMode::read_write) {
        // Opening failed: the session ran in memory, said so, and the file
        // keeps what it had.
        EXPECT_GE(logged("kept in memory"), 1u) << lines();
        EXPECT_EQ(stored, baseline());
        continue;
      }
      for (const auto& [k, v] : expected) {
        const auto it = stored.find(k);
        const std::int32_t got = it == stored.end() ? 0 : it->second;
        if (got != v) {
          EXPECT_GE(logged("\"" + k + "\" = " + std::to_string(v)), 1u)
              << k << " is " << got << ", not " << v << ", and no message names it\n"
              << lines();
        }
      }
    }
  }
}

TEST_F(FaultTest, APowerCutLosesOnlyUnsyncedWritesAndLeavesAConsistentState) {
  TestVfs& vfs = TestVfs::instance();
  const std::string file = path("settings.db");
  fs::remove_all(dir);
  fs::create_directories(dir);
  make_baseline(file);
  vfs.reset();
  run_session(file);
  const int writes = vfs.count(TestVfs::write);
  ASSERT_GT(writes, 0);
  const std::size_t total = kRounds * 5;
  for (int n = 1; n <= writes; ++n) {
    for (int partly = 0; partly < 2; ++partly) {
      SCOPED_TRACE("power lost at write " + std::to_string(n) + " of " + std::to_string(writes) +
                   (partly ? ", some unsynced writes kept" : ", every unsynced write lost"));
      fs::remove_all(dir);
      fs::create_directories(dir);
      make_baseline(file);
      eng::Log::instance().clear();
      vfs.reset();
      vfs.cut_at_write(n);
      const Session s = run_session(file);
      // The disk as it is after the power comes back: of each file's unsynced
      // writes none, or the oldest few, reached it; the index file (-shm),
      // memory only, is gone.
      std::mt19937 rng(static_cast<unsigned>(n));
      vfs.restore([&](const std::string&, std::size_t count) {
        return partly ? std::uniform_int_distribution<std::size_t>(0, count)(rng) : std::size_t{0};
      });
      vfs.reset();
      fs::remove(file + "-shm");

      EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
      EXPECT_FALSE(moved_aside(dir)) << lines();
      if (s.cut_while_open) {
        EXPECT_GE(logged("settings store"), 1u) << "the store said nothing of the failure";
      }
      const Values stored = SqliteStore::open(file)->snapshot();
      // The values are those after some number of the session's writes, no
      // fewer than a completed checkpoint had synced.
      bool consistent = false;
      for (std::size_t t = s.durable; t <= total && !consistent; ++t) consistent = stored == after_writes(t);
      EXPECT_TRUE(consistent) << "not the state after any number of writes from " << s.durable << "\n" << lines();
    }
  }
}

}  // namespace
