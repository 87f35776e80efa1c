// The settings store on SQLite: the read/write contract on a real file, what
// survives reopening, and the log that checkpoints keep bounded.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "engine/store/open_store.h"
#include "engine/store/sqlite_store.h"
#include "store/store_fixture.h"
#include "store/test_vfs.h"

namespace {

using namespace store_test;
using eng::SqliteStore;

using ContractTest = StoreTest;

// Keys the game never uses but a store must keep apart and intact.
const std::vector<std::pair<std::string, std::int32_t>> kRows = {
    {"First Play", 1},  // a blank inside
    {"Cash", -250},  // negative
    {"max", std::numeric_limits<std::int32_t>::max()},  // int32 extremes
    {"min", std::numeric_limits<std::int32_t>::min()},
    {"it's \"quoted\"", 7},  // quotes of both kinds
    {"x'); DROP TABLE settings; --", 8},  // would break SQL built by formatting
    {"Fahrzeug \xC3\xA4\xE2\x82\xAC \xF0\x9F\x9A\x8C", 9},  // two- to four-byte UTF-8
    {"", 10},  // the empty key
    {"cash", 11},  // keys are case-sensitive: not "Cash"
};

TEST_F(ContractTest, ReadsBackEveryWriteAndZeroForUnknownKeys) {
  auto store = SqliteStore::open(path("settings.db"));
  ASSERT_EQ(store->status().mode, eng::StoreMode::read_write);
  EXPECT_EQ(store->read("never written"), 0);
  for (auto& [k, v] : kRows) store->write(k, v);
  for (auto& [k, v] : kRows) EXPECT_EQ(store->read(k), v) << "key [" << k << "]";
  store->write("Cash", 1000);  // overwrite
  EXPECT_EQ(store->read("Cash"), 1000);
  EXPECT_EQ(store->read("Cash "), 0);  // no trimming or prefix matching
  EXPECT_EQ(store->snapshot().size(), kRows.size());
  EXPECT_TRUE(store->status().reports.empty());
}

TEST_F(ContractTest, EverythingSurvivesReopeningAndSitsInOneTable) {
  const std::string file = path("settings.db");
  {
    auto store = SqliteStore::open(file);
    for (auto& [k, v] : kRows) store->write(k, v);
  }
  {
    auto store = SqliteStore::open(file);
    for (auto& [k, v] : kRows) EXPECT_EQ(store->read(k), v) << "key [" << k << "]";
    std::map<std::string, std::int32_t> expected(kRows.begin(), kRows.end());
    EXPECT_EQ(store->snapshot(), expected);
    EXPECT_TRUE(store->status().reports.empty()) << store->status().reports.front();
  }
  EXPECT_EQ(query(file, "SELECT name FROM sqlite_schema"), std::vector<std::string>{"settings"});
  EXPECT_EQ(query(file, "SELECT value FROM settings WHERE key = 'it''s \"quoted\"'"), std::vector<std::string>{"7"});
  EXPECT_EQ(query(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
}

TEST_F(ContractTest, AWriteReachesTheDatabaseWithoutTheGameWaiting) {
  // The write returns once its record is in the pending log; the store's
  // thread commits it, and a second connection sees it once the store has
  // settled. Reads see it at once.
  const std::string file = path("settings.db");
  auto store = SqliteStore::open(file);
  EXPECT_TRUE(store->status().queued);
  for (std::int32_t v : {5, 6, -7}) {
    store->write("Cash", v);
    EXPECT_EQ(store->read("Cash"), v);
    store->settle();
    EXPECT_EQ(query(file, "SELECT value FROM settings WHERE key = 'Cash'"),
              std::vector<std::string>{std::to_string(v)});
  }
  EXPECT_TRUE(fs::exists(file + "-pending"));
  store.reset();
  EXPECT_FALSE(fs::exists(file + "-pending")) << "a clean exit leaves no pending log";
  EXPECT_FALSE(fs::exists(file + "-wal")) << "a clean exit checkpoints and removes the log";
}

TEST_F(ContractTest, WritesReturnWhileTheCommitIsStuckAndSurviveAKill) {
  // The disk stalls the store's thread inside a commit (its writes to the
  // -wal wait); the game's writes must all return meanwhile, and they are
  // safe once returned: the session ends without closing the store, as a
  // kill does, while the commit is still stuck.
  const std::string file = path("settings.db");
  const ChildResult r = run_in_child([&]() -> std::string {
    eng::Log::instance().set_echo(false);
    TestVfs& vfs = TestVfs::instance();
    vfs.reset();
    eng::SqliteStoreOptions opts;
    opts.vfs = TestVfs::kName;
    auto* store = SqliteStore::open(file, opts).release();
    vfs.hold_writes_to("-wal");
    // Writes that wait for the commit would wait for ever; this releases
    // the disk after 10 s so that the child can say so.
    std::atomic<bool> gave_up{false}, done{false};
    std::thread watchdog([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!done) {
        gave_up = true;
        vfs.release();
      }
    });
    for (int i = 1; i <= 200; ++i) {
      store->write("Cash", i);
      store->write("Level " + std::to_string(i), i);
    }
    // The thread took the first writes and is stuck in their commit.
    while (vfs.held() == 0 && !gave_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done = true;
    watchdog.join();
    if (gave_up) return "the writes waited for the stuck commit";
    return "";  // ends with the commit still stuck
  });
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.text, "");
  auto store = SqliteStore::open(file);
  EXPECT_EQ(store->read("Cash"), 200);
  for (int i = 1; i <= 200; ++i) EXPECT_EQ(store->read("Level " + std::to_string(i)), i) << "Level " << i;
  EXPECT_GT(store->status().replayed, 0u);
  EXPECT_TRUE(store->status().reports.empty()) << store->status().reports.front();
}

TEST_F(ContractTest, TwoCopiesOfTheGameOnOneFileKeepBothTheirWrites) {
  // The second copy cannot have the pending log: its writes wait for their
  // commits. Both copies are killed; the next start has every write of both.
  const std::string file = path("settings.db");
  const ChildResult r = run_in_child([&]() -> std::string {
    eng::Log::instance().set_echo(false);
    auto* first = SqliteStore::open(file).release();
    auto* second = SqliteStore::open(file).release();
    if (!first->status().queued || second->status().queued) return "the pending log is not the first copy's alone";
    for (int i = 1; i <= 300; ++i) {
      first->write("Cash", i);
      second->write("Sound", i);
    }
    return "";  // ends without closing either store, as a kill does
  });
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.text, "");
  auto store = SqliteStore::open(file);
  EXPECT_EQ(store->read("Cash"), 300);
  EXPECT_EQ(store->read("Sound"), 300);
  EXPECT_TRUE(store->status().reports.empty()) << store->status().reports.front();
}

TEST_F(ContractTest, CheckpointCopiesTheLogIntoTheDatabase) {
  // A reader that ignores the log (immutable=1) sees only what checkpoints copied.
  const std::string file = path("settings.db");
  const auto cash_in_main_file = [&] {
    return query("file:" + file + "?immutable=1", "SELECT value FROM settings WHERE key = 'Cash'");
  };
  auto store = SqliteStore::open(file);
  store->write("Cash", 41);
  store->checkpoint();  // asks the store's thread and returns
  store->settle();
  store->write("Cash", 42);  // no automatic checkpoint copies this one
  store->settle();
  EXPECT_EQ(cash_in_main_file(), std::vector<std::string>{"41"});
  store->checkpoint();
  store->settle();
  EXPECT_EQ(cash_in_main_file(), std::vector<std::string>{"42"});
}

TEST_F(ContractTest, TheLogStaysBoundedWithoutSceneChanges) {
  // Writes without pause and no scene change: the store's thread checkpoints
  // whenever the log reaches its limit, and its next commit starts the log over.
  const std::string file = path("settings.db");
  eng::SqliteStoreOptions opts;
  opts.checkpoint_pages = 50;
  auto store = SqliteStore::open(file, opts);
  std::uintmax_t largest = 0;
  for (int i = 0; i < 20000; ++i) {
    store->write("key " + std::to_string(i % 40), i);
    std::error_code ec;
    largest = std::max(largest, fs::file_size(file + "-wal", ec));
  }
  store->settle();
  EXPECT_LT(largest, 3 * 50u * 4200u);
  EXPECT_GT(store->status().checkpoints, 0);
  EXPECT_EQ(store->read("key 39"), 19999);
  EXPECT_EQ(query(file, "SELECT value FROM settings WHERE key = 'key 39'"), std::vector<std::string>{"19999"});
  EXPECT_TRUE(store->status().reports.empty());
}

TEST_F(ContractTest, OpenSettingsStoreUsesTheGivenPathOrTheDataFolder) {
  auto given = eng::open_settings_store(path("given/settings.db"));
  given->write("Sound", 1);
  EXPECT_TRUE(fs::exists(path("given/settings.db")));

  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", path("xdg").c_str(), 1);
  EXPECT_EQ(eng::default_store_path(), path("xdg") + "/parking/settings.db");
  {
    auto by_default = eng::open_settings_store(std::nullopt);
    by_default->write("Music", 1);
  }
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(query(path("xdg/parking/settings.db"), "SELECT value FROM settings WHERE key = 'Music'"),
            std::vector<std::string>{"1"});
}

}  // namespace
