#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/store/store_files.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// An empty view may carry a null pointer, which SQLite would bind as NULL.
const char* text_of(std::string_view key) { return key.empty() ? "" : key.data(); }

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
// Marks the file as ours for tools such as file(1): "Prk1".
constexpr const char* kMarkFile = "PRAGMA application_id = 1349675825";
constexpr const char* kRead = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kWrite =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kAll = "SELECT key, value FROM settings";
// A log that has been checkpointed is cut back to this size when it restarts.
constexpr const char* kLogSizeLimit = "PRAGMA journal_size_limit = 1048576";

// "file:/path?immutable=1", for reading a file in a read-only folder.
std::string immutable_uri(const std::string& path) {
  std::string uri = "file:";
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  for (char c : (ec ? fs::path(path) : full).string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789abcdef";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Kinds of failure reported once each.
constexpr unsigned kWriteFailure = 1;
constexpr unsigned kReadFailure = 2;
constexpr unsigned kCheckpointFailure = 4;

// SQLite's message, with the system's reason for an I/O error. SQLite does
// not always keep that reason (a failed write of the log loses it in the
// rollback), so the caller may pass the errno it saw right after the call.
std::string error_text(sqlite3* db, int rc, int sys_errno = 0) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int sys = db ? sqlite3_system_errno(db) : 0;
  const int primary = rc & 0xff;
  if (sys == 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) sys = sys_errno;
  if (sys != 0) text += std::string(" (") + std::strerror(sys) + ")";
  return text;
}

// Runs `sql` and collects the first column of every row as text.
int rows(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  out.clear();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Errors that say the file's content is bad, as opposed to the file being
// out of reach (permissions, a folder where the log cannot be created).
bool is_damage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return true;
    case SQLITE_IOERR:
      return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    default:
      return false;
  }
}

struct Check {
  enum { sound, damaged, unreachable } verdict = sound;
  std::string why;
};

// Checks an open database: the quick check of its pages, the schema (no
// tables, or exactly the settings table), and that every value is a 32-bit
// integer under a text key.
Check check(sqlite3* db) {
  std::vector<std::string> r;
  if (int rc = rows(db, "PRAGMA quick_check", r); rc != SQLITE_OK) {
    if (is_damage(rc)) return {Check::damaged, "it fails the integrity check: " + error_text(db, rc)};
    return {Check::unreachable, error_text(db, rc)};
  }
  if (r.size() != 1 || r[0] != "ok")
    return {Check::damaged, "it fails the integrity check: " + (r.empty() ? std::string("no answer") : r[0])};

  if (int rc = rows(db, "SELECT type || ' ' || name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", r);
      rc != SQLITE_OK)
    return {is_damage(rc) ? Check::damaged : Check::unreachable, error_text(db, rc)};
  if (r.empty()) return {};  // an empty database: the table is created next
  if (r.size() != 1 || r[0] != "table settings") {
    std::string found;
    for (auto& x : r) found += (found.empty() ? "" : ", ") + x;
    return {Check::damaged, "it is a database of another kind (it holds " + found + ")"};
  }
  if (int rc = rows(db, "SELECT name || ' ' || upper(type) || ' ' || pk FROM pragma_table_info('settings') ORDER BY cid", r);
      rc != SQLITE_OK)
    return {is_damage(rc) ? Check::damaged : Check::unreachable, error_text(db, rc)};
  if (r != std::vector<std::string>{"key TEXT 1", "value INTEGER 0"})
    return {Check::damaged, "its settings table has other columns than (key TEXT PRIMARY KEY, value INTEGER)"};
  if (int rc = rows(db,
                    "SELECT count(*) FROM settings WHERE typeof(key) <> 'text' OR typeof(value) <> 'integer'"
                    " OR value NOT BETWEEN -2147483648 AND 2147483647",
                    r);
      rc != SQLITE_OK)
    return {is_damage(rc) ? Check::damaged : Check::unreachable, error_text(db, rc)};
  if (r.size() != 1 || r[0] != "0")
    return {Check::damaged, (r.empty() ? std::string("some") : r[0]) + " of its rows are not 32-bit integers under text keys"};
  return {};
}

}  // namespace

// --- the helper thread that keeps the log bounded

class SqliteStore::Checkpointer {
 public:
  explicit Checkpointer(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // Asks for a checkpoint soon; several requests before it starts make one.
  void request() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      due_ = true;
    }
    changed_.notify_all();
  }
  // Stops taking requests and waits until a checkpoint in progress is done,
  // so the writer can checkpoint and restart the log without this thread's
  // locks in the way; release() lets it go on.
  void hold() {
    std::unique_lock<std::mutex> l(mutex_);
    held_ = true;
    changed_.wait(l, [this] { return !running_; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  bool held() {
    std::lock_guard<std::mutex> l(mutex_);
    return held_;
  }
  // Called on every commit: the helper checkpoints only after a pause.
  void note_write() { last_write_.store(std::chrono::steady_clock::now()); }

 private:
  void run() {
    sqlite3* db = nullptr;
    for (;;) {
      {
        std::unique_lock<std::mutex> l(mutex_);
        changed_.wait(l, [this] { return (due_ && !held_) || stop_; });
        // Wait for a pause in the writes: while they come back to back the
        // log cannot restart anyway, and a checkpoint's fsyncs would only
        // slow the writer down.
        while (!stop_ && !held_) {
          const auto quiet_for = std::chrono::steady_clock::now() - last_write_.load();
          if (quiet_for >= kQuiet) break;
          changed_.wait_for(l, kQuiet - quiet_for);
        }
        if (stop_) break;
        if (held_) continue;
        due_ = false;
        running_ = true;
      }
      checkpoint(db);
      {
        std::lock_guard<std::mutex> l(mutex_);
        running_ = false;
      }
      changed_.notify_all();
    }
    sqlite3_close(db);
  }

  void checkpoint(sqlite3*& db) {
    if (!db) {
      if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        return;  // the main connection reports failures; this one tries again next time
      }
      // The main connection checkpoints when it closes; this one must not
      // touch the file after the game is done with it.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // A connection learns that the file is in WAL mode on its first read;
      // until then a checkpoint through it does nothing.
      sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    // Passive: copies what it can without waiting for, or blocking, the writer.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  // A pause this long after a write lets the helper start: far shorter
  // than a frame, far longer than the gap between writes of one handler.
  static constexpr std::chrono::milliseconds kQuiet{4};

  std::string path_;
  std::atomic<std::chrono::steady_clock::time_point> last_write_{std::chrono::steady_clock::now()};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool due_ = false;
  bool held_ = false;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: it starts running in the constructor
};

// --- opening

SqliteStore::SqliteStore(std::string path, const SqliteStoreOptions& options)
    : path_(std::move(path)), options_(options) {
  status_.path = path_;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, const SqliteStoreOptions& options) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));
  store->open_file();
  return store;
}

SqliteStore::~SqliteStore() {
  checkpointer_.reset();
  close_connection();  // the last connection to close checkpoints and removes the log
}

void SqliteStore::open_file() {
  std::error_code ec;
  const fs::path file(path_);
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fall_back_to_memory("cannot create the folder " + file.parent_path().string() + " for " + path_ + " (" + ec.message() + ")");
  }
  const auto st = fs::status(file, ec);
  if (fs::is_directory(st)) return fall_back_to_memory(path_ + " is a folder, not a settings file");

  bool main_file_only = false;  // read without its log file
  if (fs::exists(st)) {
    Check found;
    if (auto bad = store_files::header_problem(path_)) {
      found = {Check::damaged, *bad};
    } else if (auto err = open_connection(SQLITE_OPEN_READWRITE)) {
      found = {Check::unreachable, *err};
    } else {
      found = check(db_);
      if (found.verdict == Check::unreachable) {
        // A file in a folder where the log and its index cannot be created
        // (a read-only folder): a read-only connection reads it when they
        // exist, and otherwise, as the last resort, one that takes the file
        // as unchanging and reads the main file alone.
        close_connection();
        if (!open_connection(SQLITE_OPEN_READONLY)) found = check(db_);
        if (found.verdict == Check::unreachable) {
          close_connection();
          if (!open_connection(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, immutable_uri(path_))) {
            found = check(db_);
            main_file_only = true;
          }
        }
      }
    }
    if (found.verdict == Check::unreachable) {
      return fall_back_to_memory("cannot read " + path_ + " (" + found.why + "); the file is left as it is");
    }
    if (found.verdict == Check::damaged) {
      close_connection();
      std::string err;
      const auto moved = store_files::move_aside(path_, options_.now.value_or(std::time(nullptr)), err);
      if (!moved)
        return fall_back_to_memory("the settings file " + path_ + " is damaged (" + found.why + ") and could not be moved aside (" + err + ")");
      status_.moved_aside_to = *moved;
      report("settings store: the settings file " + path_ + " is damaged (" + found.why + "); it was moved aside, with its journal files, to " + *moved +
             "; starting with fresh settings");
    }
  }

  if (!db_) {
    if (auto err = open_connection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
      return fall_back_to_memory("cannot create " + path_ + " (" + *err + ")");
  }
  // The checks passed (or the file is new): closing may checkpoint again.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (!configure()) return;
  status_.mode = sqlite3_db_readonly(db_, "main") == 1 ? StoreMode::read_only : StoreMode::read_write;
  if (status_.mode == StoreMode::read_only) {
    reported_ |= kWriteFailure;  // said here, once
    std::string note;
    if (main_file_only && fs::exists(path_ + "-wal", ec))
      note = " (its log file " + path_ + "-wal cannot be used there, so its latest changes are not seen)";
    report("settings store: " + path_ + " is read-only" + note +
           "; settings are read from it, and changes made in this session are kept in memory and will not be saved");
  }
}

std::optional<std::string> SqliteStore::open_connection(int flags, const std::string& name) {
  const int rc = sqlite3_open_v2((name.empty() ? path_ : name).c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    std::string err = error_text(db_, rc);
    sqlite3_close(db_);
    db_ = nullptr;
    return err;
  }
  // Until the file has passed its checks, closing must not write to it: a
  // damaged file is moved aside exactly as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_extended_result_codes(db_, 1);
  return std::nullopt;
}

bool SqliteStore::configure() {
  const bool writable = sqlite3_db_readonly(db_, "main") == 0;
  if (writable) {
    std::vector<std::string> r;
    int rc = rows(db_, "PRAGMA journal_mode = WAL", r);
    if (rc != SQLITE_OK || r.empty() || r[0] != "wal") {
      fall_back_to_memory("cannot use " + path_ + " (switching it to write-ahead logging failed: " +
                          (rc != SQLITE_OK ? error_text(db_, rc) : "journal mode " + (r.empty() ? std::string("?") : r[0])) + ")");
      return false;
    }
    const char* sync = options_.durability == Durability::full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
    for (const char* sql : {sync, kLogSizeLimit, kCreateTable}) {
      if (int e = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); e != SQLITE_OK) {
        fall_back_to_memory("cannot set up " + path_ + " (" + error_text(db_, e) + ")");
        return false;
      }
    }
    if (rows(db_, "PRAGMA application_id", r) == SQLITE_OK && r.size() == 1 && r[0] == "0")
      sqlite3_exec(db_, kMarkFile, nullptr, nullptr, nullptr);
  }
  // Another process writing the same file (a second copy of the game) makes
  // a write wait this long before it fails and is kept in memory.
  sqlite3_busy_timeout(db_, 200);
  // Checkpoints happen in checkpoint() and on the helper thread only.
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(db_, &SqliteStore::on_wal_commit, this);
  if (!prepare_statements()) {
    if (writable) {
      fall_back_to_memory("cannot use " + path_ + " (" + error_text(db_, sqlite3_errcode(db_)) + ")");
      return false;
    }
    // A read-only file without the table (an empty database): every key reads 0.
  }
  return true;
}

bool SqliteStore::prepare_statements() {
  // Prepared once and reused for every call; keys are always bound, never
  // spliced into the text.
  const unsigned keep = SQLITE_PREPARE_PERSISTENT;
  return sqlite3_prepare_v3(db_, kRead, -1, keep, &read_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, kWrite, -1, keep, &write_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, kAll, -1, keep, &all_, nullptr) == SQLITE_OK;
}

void SqliteStore::close_connection() {
  for (sqlite3_stmt** st : {&read_, &write_, &all_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteStore::fall_back_to_memory(const std::string& why) {
  close_connection();
  status_.mode = StoreMode::memory_only;
  report("settings store: " + why + "; the settings of this session are kept in memory and will not be saved");
}

void SqliteStore::report(const std::string& message) {
  status_.reports.push_back(message);
  eng::log_warning(message);
}

void SqliteStore::report_once(unsigned kind, const std::string& message) {
  if (reported_ & kind) return;
  reported_ |= kind;
  report(message);
}

// --- reads and writes

std::int32_t SqliteStore::read(std::string_view key) {
  if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
  if (!read_) return 0;
  sqlite3_bind_text(read_, 1, text_of(key), static_cast<int>(key.size()), SQLITE_STATIC);
  std::int32_t value = 0;
  const int rc = sqlite3_step(read_);
  if (rc == SQLITE_ROW) {
    value = static_cast<std::int32_t>(sqlite3_column_int64(read_, 0));
    reported_ &= ~kReadFailure;
  } else if (rc != SQLITE_DONE) {
    report_once(kReadFailure, "settings store: cannot read \"" + std::string(key) + "\" from " + path_ + " (" + error_text(db_, rc) +
                                  "); it reads 0 until reading works again");
  }
  sqlite3_reset(read_);
  sqlite3_clear_bindings(read_);
  return value;
}

bool SqliteStore::store_value(std::string_view key, std::int32_t value) {
  if (!write_) return false;
  sqlite3_bind_text(write_, 1, text_of(key), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int64(write_, 2, value);
  errno = 0;
  const int rc = sqlite3_step(write_);  // autocommit: committed when it returns
  const int sys = errno;
  const bool done = rc == SQLITE_DONE;
  if (!done && !(reported_ & kWriteFailure))
    report_once(kWriteFailure, "settings store: cannot save to " + path_ + " (" + error_text(db_, rc, sys) +
                                   "); changes are kept in memory for this session and saved when saving works again");
  sqlite3_reset(write_);
  sqlite3_clear_bindings(write_);
  if (!done) ++status_.failed_writes;
  return done;
}

void SqliteStore::write(std::string_view key, std::int32_t value) {
  if (store_value(key, value)) {
    if (!unsaved_.empty()) {
      if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
      save_unsaved_values();
    }
  } else {
    if (!write_) ++status_.failed_writes;
    unsaved_.insert_or_assign(std::string(key), value);
  }
  status_.unsaved_values = unsaved_.size();
}

void SqliteStore::save_unsaved_values() {
  const std::size_t held = unsaved_.size();
  for (auto it = unsaved_.begin(); it != unsaved_.end();) {
    if (!store_value(it->first, it->second)) return;
    it = unsaved_.erase(it);
  }
  if (held > 0 && (reported_ & kWriteFailure)) {
    reported_ &= ~kWriteFailure;
    report("settings store: saving to " + path_ + " works again; " + std::to_string(held) + " values kept in memory were saved");
  }
}

std::map<std::string, std::int32_t> SqliteStore::snapshot() {
  std::map<std::string, std::int32_t> all;
  if (all_) {
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
      const auto* k = static_cast<const char*>(sqlite3_column_blob(all_, 0));
      const int n = sqlite3_column_bytes(all_, 0);
      all[std::string(k ? k : "", static_cast<std::size_t>(n))] = static_cast<std::int32_t>(sqlite3_column_int64(all_, 1));
    }
    if (rc != SQLITE_DONE)
      report_once(kReadFailure, "settings store: cannot list the settings in " + path_ + " (" + error_text(db_, rc) + ")");
    sqlite3_reset(all_);
  }
  for (const auto& [k, v] : unsaved_) all[k] = v;
  return all;
}

// --- checkpoints

void SqliteStore::checkpoint() {
  if (!db_ || status_.mode != StoreMode::read_write) return;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY) {  // busy: the helper thread is at it
    reported_ &= ~kCheckpointFailure;
    return;
  }
  report_once(kCheckpointFailure, "settings store: the checkpoint of " + path_ + " failed (" + error_text(db_, rc) +
                                      "); saved settings stay in its log file");
}

int SqliteStore::on_wal_commit(void* self, sqlite3* db, const char*, int pages) {
  auto* store = static_cast<SqliteStore*>(self);
  const SqliteStoreOptions& o = store->options_;
  store->status_.log_pages = pages;
  if (store->checkpointer_) store->checkpointer_->note_write();
  if (pages >= o.forced_checkpoint_pages) {
    // Writes come faster than the helper's checkpoints finish, so the log
    // never gets to restart: this write pays for one checkpoint itself, with
    // the helper held off until the log has restarted (its locks would keep
    // the next write from restarting it).
    if (store->checkpointer_) store->checkpointer_->hold();
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    ++store->status_.forced_checkpoints;
  } else if (pages >= o.background_checkpoint_pages) {
    // One request per `background_checkpoint_pages` of growth: a burst of
    // writes gets a checkpoint now and then, not one after every commit.
    if (pages >= store->next_request_pages_) {
      if (!store->checkpointer_) store->checkpointer_ = std::make_unique<Checkpointer>(store->path_);
      store->checkpointer_->request();
      store->next_request_pages_ = pages + o.background_checkpoint_pages;
    }
  } else {
    store->next_request_pages_ = 0;  // the log has restarted
    if (store->checkpointer_ && store->checkpointer_->held()) store->checkpointer_->release();
  }
  return SQLITE_OK;
}

}  // namespace eng
