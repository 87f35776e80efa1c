#pragma once
// SqliteStore: the settings store on disk, one SQLite 3 database holding one
// table `settings (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID`.
//
// Durability. Every write is its own transaction, committed before write()
// returns. The file is in WAL mode with synchronous=NORMAL by default: a
// commit appends to the write-ahead log and returns without fsync. A write
// that has returned is in the kernel's page cache, so it survives the game
// being killed (a crash, SIGKILL, the system ending it); what NORMAL gives
// up is the last commits before a power loss or kernel crash (the database
// itself stays consistent, it just falls back to an earlier state). FULL adds
// an fsync of the log to every commit: 0.2 ms on average where we measured,
// but with worst cases of 17 ms and more, past the 1 ms a write may take in a
// frame (docs/settings-store.md has the numbers). Durability::full is there
// for callers that prefer power-loss safety over smooth frames.
//
// Checkpoints. SQLite's automatic checkpoint is off: it would run inside
// whichever write crosses 1000 log pages and stall that frame for the time of
// two fsyncs. checkpoint() runs it on demand; the runtime calls it at scene
// changes and at exit. So that the log cannot grow without bound in a long
// session without a scene change, a write that leaves more than
// `background_checkpoint_pages` pages in the log wakes a helper thread, which
// checkpoints through its own connection as soon as the writes pause for a
// few milliseconds (the game writes a handful of keys in one handler, then
// none for frames). A passive checkpoint never blocks the writer, so the
// frame is not stalled; the next write after it restarts the log from its
// beginning. The thread starts only when first needed. A program that writes
// without pause keeps the log from restarting; at `forced_checkpoint_pages`
// its write runs the checkpoint itself, holding the helper off until the
// log has restarted: the one case where a write waits for a checkpoint.
//
// Failures never throw into the game. They are reported to the diagnostic
// log (and so to stderr) with the file's path, and the store goes on:
//   - A damaged file (not a database, truncated, failing the quick check,
//     another schema, values that are not 32-bit integers) is moved aside
//     together with its -wal, -shm and -journal files, under a new name such
//     as settings.db.corrupt-20261222-231500 (UTC; "-2", "-3"... when taken),
//     and a fresh store starts in its place. Nothing is ever deleted, and the
//     check writes nothing into the file or its log; only the -shm index,
//     which holds no data, may be rebuilt by SQLite while it reads the log.
//   - A location that cannot be written (read-only folder or file, a path
//     through a regular file, a full disk): reads come from what the file
//     holds, and writes that fail are kept in memory for the rest of the
//     session, so the game sees its own writes. The first failure is
//     reported; later ones are only counted until writes succeed again, when
//     the values kept in memory are written out.
//
// All calls come from the game's main thread; the helper thread touches only
// its own connection.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/settings_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// --- settings

enum class Durability {
  normal,  // WAL, synchronous=NORMAL: survives a killed process (default)
  full,    // WAL, synchronous=FULL: also survives power loss; fsync per write
};

struct SqliteStoreOptions {
  Durability durability = Durability::normal;
  // Log pages (4 KiB each) after which a write asks the helper thread for a
  // checkpoint: about 4 MiB of log at the default.
  int background_checkpoint_pages = 1000;
  // Log pages after which the write itself checkpoints: reached only when
  // writes follow each other faster than a checkpoint takes (no frame of the
  // game writes like that), so the log stays under about 64 MiB regardless.
  int forced_checkpoint_pages = 16384;
  // The clock that names moved-aside files; unset uses the current time.
  std::optional<std::time_t> now;
};

// --- what opening found

enum class StoreMode {
  read_write,   // the file is open and writable
  read_only,    // the file is read; writes are kept in memory
  memory_only,  // no file could be used; everything is kept in memory
};

struct StoreStatus {
  std::string path;
  StoreMode mode = StoreMode::memory_only;
  std::string moved_aside_to;        // the new name of a damaged file, if one was moved aside
  std::vector<std::string> reports;  // every message this store wrote to the log
  std::size_t unsaved_values = 0;    // values held in memory because their writes failed
  std::size_t failed_writes = 0;     // writes that did not reach the file
  int log_pages = 0;                 // pages in the write-ahead log after the last write
  int forced_checkpoints = 0;        // checkpoints a write had to run itself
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
  void checkpoint() override;  // a passive checkpoint; takes milliseconds
  std::map<std::string, std::int32_t> snapshot() override;

  const StoreStatus& status() const { return status_; }

 private:
  class Checkpointer;

  SqliteStore(std::string path, const SqliteStoreOptions& options);
  void open_file();
  // Opens path_ (or the URI `name`); returns the error, if any.
  std::optional<std::string> open_connection(int flags, const std::string& name = {});
  bool configure();
  bool prepare_statements();
  void close_connection();
  void fall_back_to_memory(const std::string& why);
  void report(const std::string& message);
  // Reports a failure of one kind only until that kind succeeds again.
  void report_once(unsigned kind, const std::string& message);
  bool store_value(std::string_view key, std::int32_t value);
  void save_unsaved_values();
  static int on_wal_commit(void* self, sqlite3* db, const char* name, int pages);

  std::string path_;
  SqliteStoreOptions options_;
  StoreStatus status_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  // Values whose writes failed, newest first in line for reads.
  std::map<std::string, std::int32_t, std::less<>> unsaved_;
  unsigned reported_ = 0;  // kinds of failure already reported
  int next_request_pages_ = 0;  // log pages at which to ask the helper again
  std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace eng
