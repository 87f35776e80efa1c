// Opening the store on files that are damaged or out of reach: the game
// always gets a working store, a message names the file, and a damaged file
// is moved aside with its journals, never deleted or changed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <random>

#include "engine/store/sqlite_store.h"
#include "store/store_fixture.h"

namespace {

using namespace store_test;
using eng::SqliteStore;
using eng::StoreMode;

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// A healthy store of `keys` values, closed so that everything is in the main file.
void make_store(const std::string& file, int keys) {
  auto store = SqliteStore::open(file);
  for (int i = 0; i < keys; ++i) store->write("a rather long key to fill pages " + std::to_string(i), i);
}

void exec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// 23:15:00 UTC on 22 December 2026, so the moved-aside names are known.
constexpr std::time_t kNow = 1797981300;
const std::string kAside = "settings.db.corrupt-20261222-231500";

eng::SqliteStoreOptions at_fixed_time() {
  eng::SqliteStoreOptions o;
  o.now = kNow;
  return o;
}

using RecoveryTest = StoreTest;

struct DamageCase {
  const char* name;
  std::function<void(const std::string& file)> damage;
  const char* reason;  // part of the message that says what was wrong
};

TEST_F(RecoveryTest, DamagedFilesAreMovedAsideWithTheirJournalsAndAFreshStoreStarts) {
  const std::vector<DamageCase> cases = {
      {"truncated to half",
       [](const std::string& f) {
         make_store(f, 3000);
         fs::resize_file(f, fs::file_size(f) / 2);
       },
       "integrity check"},
      {"truncated inside the header",
       [](const std::string& f) {
         make_store(f, 10);
         fs::resize_file(f, 60);
       },
       "truncated"},
      {"random bytes", [](const std::string& f) { write_file(f, random_bytes(8192, 7)); }, "not a SQLite database"},
      {"one damaged page",
       [](const std::string& f) {
         make_store(f, 3000);
         std::string bytes = read_file(f);
         const std::size_t page = 4096, middle = (bytes.size() / page / 2) * page;
         bytes.replace(middle, page, random_bytes(page, 11));
         write_file(f, bytes);
       },
       "integrity check"},
      {"a database of another schema",
       [](const std::string& f) {
         exec(f, "CREATE TABLE players (name TEXT, score REAL); INSERT INTO players VALUES ('x', 1.5);");
       },
       "another kind"},
      {"settings that are not 32-bit integers",
       [](const std::string& f) {
         make_store(f, 3);
         exec(f, "INSERT INTO settings VALUES ('Cash', 'lots'), ('Big', 4294967296);");
       },
       "32-bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    eng::Log::instance().clear();
    const std::string file = path("settings.db");
    c.damage(file);
    // Journal files beside it, as a killed session leaves them.
    write_file(file + "-wal", random_bytes(5000, 3));
    write_file(file + "-shm", random_bytes(32768, 4));
    const std::string before = read_file(file), wal_before = read_file(file + "-wal");

    {
      auto store = SqliteStore::open(file, at_fixed_time());
      EXPECT_EQ(store->status().mode, StoreMode::read_write);
      EXPECT_EQ(store->status().moved_aside_to, path(kAside));
      EXPECT_TRUE(store->snapshot().empty());
      store->write("Cash", 5);
    }
    // The damaged file and its log, byte for byte, under the new name; the
    // index file (-shm) beside them too. SQLite rebuilds that index from the
    // log when it opens the file for the check; it holds no data of its own.
    EXPECT_EQ(read_file(path(kAside)), before);
    EXPECT_EQ(read_file(path(kAside) + "-wal"), wal_before);
    EXPECT_TRUE(fs::exists(path(kAside) + "-shm"));
    // One message, naming the file, what was wrong and where it went.
    ASSERT_EQ(eng::Log::instance().lines().size(), 1u);
    const std::string& line = eng::Log::instance().lines()[0];
    EXPECT_NE(line.find(file), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(line.find(path(kAside)), std::string::npos) << line;
    // The fresh store is sound and kept its write.
    auto again = SqliteStore::open(file);
    EXPECT_EQ(again->read("Cash"), 5);
    EXPECT_TRUE(again->status().reports.empty());
    EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
  }
}

TEST_F(RecoveryTest, AnEarlierDamagedFileIsNeverOverwritten) {
  const std::string file = path("settings.db");
  write_file(file, random_bytes(4096, 1));
  SqliteStore::open(file, at_fixed_time());
  write_file(file, random_bytes(4096, 2));
  write_file(file + "-wal", "second log");
  auto store = SqliteStore::open(file, at_fixed_time());  // the same second: the name is taken
  EXPECT_EQ(store->status().moved_aside_to, path(kAside + "-2"));
  EXPECT_EQ(read_file(path(kAside)), random_bytes(4096, 1));
  EXPECT_EQ(read_file(path(kAside + "-2")), random_bytes(4096, 2));
  EXPECT_EQ(read_file(path(kAside + "-2-wal")), "second log");
  // Without a fixed clock the name carries the current UTC time.
  write_file(file, random_bytes(4096, 3));
  store = SqliteStore::open(file);
  const std::string name = store->status().moved_aside_to, prefix = file + ".corrupt-";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  const std::string stamp = name.substr(prefix.size(), 15);  // yyyymmdd-hhmmss
  EXPECT_EQ(stamp.size(), 15u) << name;
  for (std::size_t i = 0; i < stamp.size(); ++i)
    EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(static_cast<unsigned char>(stamp[i]))) << name;
  EXPECT_EQ(stamp.substr(0, 2), "20") << name;
}

TEST_F(RecoveryTest, EmptyFileIsAnEmptyStore) {
  // SQLite itself creates the file empty: nothing to recover, nothing to report.
  const std::string file = path("settings.db");
  write_file(file, "");
  auto store = SqliteStore::open(file);
  EXPECT_EQ(store->status().mode, StoreMode::read_write);
  EXPECT_TRUE(store->status().moved_aside_to.empty());
  store->write("Cash", 3);
  store.reset();
  EXPECT_EQ(SqliteStore::open(file)->read("Cash"), 3);
}

// --- out of reach: the game goes on in memory

TEST_F(RecoveryTest, PathThroughARegularFileKeepsTheSessionInMemory) {
  // Fails for root too: no folder can be made inside a file.
  write_file(path("plain"), "a file, not a folder");
  const std::string file = path("plain/parking/settings.db");
  auto store = SqliteStore::open(file);
  EXPECT_EQ(store->status().mode, StoreMode::memory_only);
  ASSERT_EQ(logged(file), 1u);
  EXPECT_EQ(logged("kept in memory"), 1u);
  for (int i = 0; i < 100; ++i) store->write("Cash", i);
  EXPECT_EQ(store->read("Cash"), 99);
  EXPECT_EQ(store->snapshot(), (std::map<std::string, std::int32_t>{{"Cash", 99}}));
  store->checkpoint();
  EXPECT_EQ(eng::Log::instance().lines().size(), 1u);  // reported once, not per write
}

// Sets or clears the immutable attribute, which stops root too; false where
// the file system or the container does not allow it.
bool set_immutable(const std::string& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

TEST_F(RecoveryTest, ReadOnlyLocationReadsTheFileAndKeepsWritesInMemory) {
  const std::string folder = path("ro"), file = folder + "/settings.db";
  fs::create_directories(folder);
  {
    auto store = SqliteStore::open(file);
    store->write("Cash", 1500);
    store->write("Sound", 1);
  }
  const std::string before = read_file(file);
  if (!set_immutable(file, true) || !set_immutable(folder, true)) {
    set_immutable(file, false);
    GTEST_SKIP() << "this file system does not allow the immutable attribute";
  }
  struct Undo {
    std::string a, b;
    ~Undo() {
      set_immutable(a, false);
      set_immutable(b, false);
    }
  } undo{file, folder};

  eng::Log::instance().clear();
  {
    auto store = SqliteStore::open(file);
    EXPECT_EQ(store->status().mode, StoreMode::read_only);
    EXPECT_TRUE(store->status().moved_aside_to.empty());
    EXPECT_EQ(store->read("Cash"), 1500);  // what the file holds
    for (int i = 0; i < 50; ++i) store->write("Cash", 2000 + i);
    store->write("Music", 1);
    EXPECT_EQ(store->read("Cash"), 2049);  // the session sees its own writes
    EXPECT_EQ(store->read("Music"), 1);
    EXPECT_EQ(store->read("Sound"), 1);
    EXPECT_EQ(store->status().unsaved_values, 2u);
    store->checkpoint();
  }
  EXPECT_EQ(logged(file), 1u) << "one message for the whole session";
  EXPECT_EQ(logged("read-only"), 1u);
  EXPECT_EQ(read_file(file), before);
}

TEST_F(RecoveryTest, DamagedFileThatCannotBeMovedIsLeftAloneAndTheSessionRunsInMemory) {
  const std::string folder = path("ro"), file = folder + "/settings.db";
  fs::create_directories(folder);
  write_file(file, random_bytes(4096, 5));
  if (!set_immutable(folder, true)) GTEST_SKIP() << "this file system does not allow the immutable attribute";
  struct Undo {
    std::string a;
    ~Undo() { set_immutable(a, false); }
  } undo{folder};
  auto store = SqliteStore::open(file);
  EXPECT_EQ(store->status().mode, StoreMode::memory_only);
  EXPECT_TRUE(store->status().moved_aside_to.empty());
  store->write("Cash", 9);
  EXPECT_EQ(store->read("Cash"), 9);
  ASSERT_EQ(eng::Log::instance().lines().size(), 1u);
  EXPECT_NE(eng::Log::instance().lines()[0].find("could not be moved aside"), std::string::npos)
      << eng::Log::instance().lines()[0];
  EXPECT_EQ(read_file(file), random_bytes(4096, 5));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(RecoveryTest, FullDiskKeepsWritesInMemoryAndSavesThemWhenSpaceReturns) {
  const std::string file = path("settings.db");
  make_store(file, 3);
  const ChildResult child = run_in_child([&]() -> std::string {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    eng::Log::instance().set_echo(false);
    auto store = SqliteStore::open(file);
    rlimit low{64 * 1024, RLIM_INFINITY};
    getrlimit(RLIMIT_FSIZE, &low);
    const rlimit saved = low;
    // Below the size of one log frame: no commit fits, however the log is
    // checkpointed and started over.
    low.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &low) != 0) return "setrlimit failed";
    for (int i = 0; i < 400; ++i) store->write("key " + std::to_string(i % 40), i);
    store->settle();
    std::string out;
    if (store->status().failed_writes == 0) out += "no write failed under the limit; ";
    for (int k = 0; k < 40; ++k)
      if (store->read("key " + std::to_string(k)) != 360 + k) out += "key " + std::to_string(k) + " lost in memory; ";
    if (logged("cannot save to " + file) != 1) out += "the failure was not reported exactly once; ";
    // Space comes back: the next write saves everything held in memory.
    setrlimit(RLIMIT_FSIZE, &saved);
    store->write("Cash", 77);
    store->settle();
    if (store->status().unsaved_values != 0) out += "values still unsaved after space returned; ";
    if (logged("values kept in memory were saved") != 1) out += "the recovery was not reported; ";
    // SQLite says "disk is full" for a short write, and gives the system's
    // reason for one that failed outright.
    if (logged("(disk I/O error (File too large))") + logged("(database or disk is full)") != 1)
      out += "the message does not say why; ";
    return out;
  });
  ASSERT_TRUE(child.exited) << "the child died of signal " << child.signal;
  EXPECT_EQ(child.text, "");
  EXPECT_EQ(integrity(file), std::vector<std::string>{"ok"});
  auto store = SqliteStore::open(file);
  EXPECT_TRUE(store->status().reports.empty());
  EXPECT_EQ(store->read("key 39"), 399);
  EXPECT_EQ(store->read("Cash"), 77);
}

}  // namespace
