#pragma once
// SqliteStore: the settings store on disk, one SQLite 3 database holding one
// table `settings (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID`.
//
// The game's thread never waits for SQLite. The store keeps every value in
// memory, so a read is a map lookup and sees the latest write at once. A
// write updates that map, appends one record to the pending log beside the
// database (pending_log.h: a write into the kernel's page cache, which
// survives the game being killed from then on) and returns. The store's own
// thread commits the values to SQLite, a batch per transaction, and runs
// every checkpoint; the next write that finds everything committed starts
// the pending log over. Opening replays a pending log that a killed session
// left behind.
//
// A write takes no lock the store's thread can hold: it hands the value over
// through a lock-free stack and wakes the thread only when it sleeps (see
// handoff.h). While writes keep coming the thread naps instead, looking for
// them every few milliseconds, so they need no wake-up at all.
//
// Durability. The database is in WAL mode with synchronous=NORMAL: a commit
// goes into the log without fsync, and a checkpoint syncs the log and the
// database. A write that has returned survives a crash or SIGKILL; what
// NORMAL gives up is the last writes before a power loss or kernel crash
// (the database stays consistent and comes back at an earlier state).
// Durability::full syncs every commit and makes each write wait for it; the
// same happens when the pending log cannot be used (another copy of the game
// holds it, or it cannot be written): a write then returns once committed.
//
// Checkpoints. SQLite's automatic checkpoint is off. The store's thread
// checkpoints when asked (checkpoint(), at scene changes: it only asks), when
// the log holds `checkpoint_pages` pages, before it retries a failed commit
// and at exit. Nothing of it runs on the game's thread.
//
// Failures never throw into the game. They are reported to the diagnostic
// log (and so to stderr) with the file's path, and the store goes on:
//   - A path that names no regular file (a device, a FIFO, a folder) is never
//     opened, checked or moved: the session runs in memory.
//   - A file that cannot be read (permissions) is left where it is: the
//     session runs in memory.
//   - A damaged file (not a database, truncated, failing the integrity check,
//     another schema, values that are not 32-bit integers) is moved aside
//     together with its -wal, -shm, -journal and -pending files, under a new
//     name such as settings.db.corrupt-20261222-231500 (UTC; "-2", "-3"...
//     when taken), and a fresh store starts in its place. Nothing is ever
//     deleted, and the check writes nothing into the file or its log.
//   - A damaged log (commits past a damaged frame, which SQLite drops) is
//     copied aside with the database before anything checkpoints it; a log
//     that belongs to another database is moved aside (with a copy of the
//     database) and not applied. See wal_check.h.
//   - A location that cannot be written (read-only folder or file, a full
//     disk): reads come from what the file holds, and writes are kept in
//     memory. A commit that fails while playing is retried (after a
//     checkpoint, and with every later write); values still unsaved at exit
//     get one last try and are then named in a message.
//
// All calls come from one thread (the game's).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/store/handoff.h"
#include "engine/store/pending_log.h"
#include "engine/store/settings_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// --- settings

enum class Durability {
  normal,  // WAL, synchronous=NORMAL: survives a killed process (default)
  full,  // WAL, synchronous=FULL: also survives power loss; each write waits for its fsync
};

struct SqliteStoreOptions {
  Durability durability = Durability::normal;
  // Log pages (4 KiB each) after which the store's thread checkpoints: the
  // log stays near 256 KiB at the default, so even a nearly full disk has
  // room for it.
  int checkpoint_pages = 64;
  // The clock that names moved-aside files; unset uses the current time.
  std::optional<std::time_t> now;
  // The SQLite VFS for every file of the store; empty is SQLite's default.
  // Tests pass one that fails chosen calls or drops unsynced writes.
  std::string vfs;
};

// --- what opening found

enum class StoreMode {
  read_write,  // the file is open and writable
  read_only,  // the file is read; writes are kept in memory
  memory_only,  // no file could be used; everything is kept in memory
};

struct StoreStatus {
  std::string path;
  StoreMode mode = StoreMode::memory_only;
  bool queued = false;  // writes return before their commit (the pending log is in use)
  std::string moved_aside_to;  // the new name of a damaged file (or the copy of a damaged or foreign log)
  std::vector<std::string> reports;  // every message this store wrote to the log
  std::size_t unsaved_values = 0;  // values whose commit failed, held in memory
  std::size_t failed_writes = 0;  // writes whose commit failed
  std::size_t replayed = 0;  // writes of a killed session committed from the pending log at open
  int log_pages = 0;  // pages in the write-ahead log after the last commit
  int checkpoints = 0;  // checkpoints the store's thread ran
};

// --- the store

class SqliteStore final : public SettingsStore {
 public:
  // Opens `path`, creating missing folders and the file; checks an existing
  // file and replaces it when damaged. Never fails and never throws: the
  // returned store works in one of the modes above.
  static std::unique_ptr<SqliteStore> open(const std::string& path, const SqliteStoreOptions& options = {});
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::int32_t read(std::string_view key) override;
  void write(std::string_view key, std::int32_t value) override;
  // Asks the store's thread for a checkpoint and returns at once.
  void checkpoint() override;
  std::map<std::string, std::int32_t> snapshot() override;

  // Waits until every write made so far has been committed or has failed,
  // and a checkpoint asked for has run (tests and tools; the game never needs it).
  void settle();
  const StoreStatus& status();

 private:
  SqliteStore(std::string path, const SqliteStoreOptions& options);
  void open_file();
  std::optional<std::string> open_connection(int flags, const std::string& name = {});
  bool configure();
  void open_pending_log();
  bool load_values();
  void close_connection();
  void fall_back_to_memory(const std::string& why);
  void report(const std::string& message);
  // Reports the messages of the store's thread. `wait` false: only if the
  // lock is free at once (the game's own calls never wait for it).
  void deliver_messages(bool wait = true);
  store_handoff::QueuedWrite* node();

  // On the store's thread (and at open, before it starts).
  void run();
  bool commit(const std::map<std::string, std::int32_t, std::less<>>& values, std::uint32_t through);
  void checkpoint_now();
  void finish();
  void post(const std::string& message);  // a message for the game's thread to report
  void post_once(unsigned kind, const std::string& message);
  static int on_wal_commit(void* self, sqlite3* db, const char* name, int pages);

  std::string path_;
  SqliteStoreOptions options_;
  StoreStatus status_;
  sqlite3* db_ = nullptr;  // the store's thread's once it runs
  sqlite3_stmt* write_ = nullptr;
  std::map<std::string, std::int32_t, std::less<>> values_;  // every value, as the game sees it
  // The game's thread appends to it and starts it over; the store's thread
  // only removes it at exit.
  std::unique_ptr<PendingLog> pending_;
  std::set<std::string, std::less<>> in_memory_;  // keys written with no file to save them to
  std::uint32_t last_seq_ = 0;  // seq of the latest write (the game's thread's)
  store_handoff::QueuedWrite* free_ = nullptr;  // nodes for the next writes (the game's thread's)

  // Shared with the store's thread without a lock: a write never waits.
  store_handoff::WriteStack inbox_;  // written, not yet taken by the thread
  store_handoff::WriteStack spare_;  // taken and done with, for the game's thread to reuse
  store_handoff::Doorbell doorbell_;  // the thread has something to do
  std::atomic<std::uint32_t> processed_seq_{0};  // every write up to this one committed or failed
  std::atomic<std::uint32_t> committed_seq_{0};  // every write up to this one committed
  std::atomic<bool> checkpoint_due_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> messages_waiting_{false};
  // Written by the store's thread in on_wal_commit and checkpoint_now.
  std::atomic<int> log_pages_{0}, checkpoints_{0};

  // Shared with the store's thread under mutex_, for the calls that wait
  // (settle(), status(), a write that must wait for its commit) and for
  // messages.
  std::mutex mutex_;
  std::condition_variable done_;  // the thread finished a round
  bool busy_ = false;  // the thread is in a round
  std::vector<std::string> messages_;
  std::size_t unsaved_count_ = 0, failed_writes_ = 0;

  // The store's thread's own.
  std::map<std::string, std::int32_t, std::less<>> unsaved_;  // values whose commit failed
  std::string last_failure_;
  unsigned reported_ = 0;  // kinds of failure already reported
  std::uint32_t commit_counter_ = 0;  // the database's user_version
  std::uint32_t taken_seq_ = 0;  // seq of the latest write taken from inbox_
  std::thread thread_;
};

}  // namespace eng
