#include "engine/store/sqlite_store.h"

#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "engine/core/log.h"
#include "engine/store/store_files.h"
#include "engine/store/wal_check.h"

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
constexpr const char* kWrite =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// A log that has been checkpointed is cut back to this size when it restarts.
constexpr const char* kLogSizeLimit = "PRAGMA journal_size_limit = 1048576";
// The row that says up to which write of the pending log the table holds;
// committed with every batch, kept out of the game's view.
constexpr std::string_view kSavedThrough = "~store: saved through write";
// A pending log this long (thousands of writes without a pause long enough
// for a commit) makes the next write wait for the commits.
constexpr std::int64_t kPendingLimit = 1 << 20;
// After a round with writes, the store's thread naps in steps of kNap for
// kStayAwake before it sleeps until woken: at the game's pace (writes every
// frame or so) the writes then never wake it, and a write waits kNap at
// most for its commit (it is safe in the pending log meanwhile).
constexpr auto kNap = std::chrono::milliseconds(4);
constexpr auto kStayAwake = std::chrono::milliseconds(500);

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
constexpr unsigned kCheckpointFailure = 4;

// seq numbers wrap around; `a` is after `b` when the difference is positive.
bool after(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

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
    case SQLITE_FORMAT: return true;
    case SQLITE_IOERR:
      // A file shorter than its pages say. A failed read (EIO) may pass and
      // says nothing about the content: the file is left where it is.
      return rc == SQLITE_IOERR_SHORT_READ;
    default: return false;
  }
}

struct Check {
  enum { sound, damaged, unreachable } verdict = sound;
  std::string why;
  bool read_failed = false;  // unreachable because a read failed (EIO), not for want of access
};

// Checks an open database: the full integrity check of its pages (it also
// finds keys out of order, which the quick check does not; for a file of a
// few pages it takes well under a millisecond), the schema (no tables, or
// exactly the settings table), and that every value is a 32-bit integer
// under a text key.
Check check(sqlite3* db) {
  std::vector<std::string> r;
  if (int rc = rows(db, "PRAGMA integrity_check", r); rc != SQLITE_OK) {
    if (is_damage(rc)) return {Check::damaged, "it fails the integrity check: " + error_text(db, rc)};
    return {Check::unreachable, error_text(db, rc), rc == SQLITE_IOERR_READ};
  }
  // A page that could not be read is reported in the check's text, with the
  // error's code: a failed read is no proof of damage.
  for (const auto& line : r) {
    const auto at = line.find("error code=");
    if (at == std::string::npos) continue;
    const int code = std::atoi(line.c_str() + at + 11);
    if (!is_damage(code))
      return {Check::unreachable, sqlite3_errstr(code) + std::string(" while checking it"), code == SQLITE_IOERR_READ};
  }
  if (r.size() != 1 || r[0] != "ok")
    return {Check::damaged, "it fails the integrity check: " + (r.empty() ? std::string("no answer") : r[0])};

  if (int rc =
          rows(db, "SELECT type || ' ' || name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", r);
      rc != SQLITE_OK)
    return {is_damage(rc) ? Check::damaged : Check::unreachable, error_text(db, rc)};
  if (r.empty()) return {};  // an empty database: the table is created next
  if (r.size() != 1 || r[0] != "table settings") {
    std::string found;
    for (auto& x : r) found += (found.empty() ? "" : ", ") + x;
    return {Check::damaged, "it is a database of another kind (it holds " + found + ")"};
  }
  if (int rc =
          rows(db, "SELECT name || ' ' || upper(type) || ' ' || pk FROM pragma_table_info('settings') ORDER BY cid", r);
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
    return {Check::damaged,
            (r.empty() ? std::string("some") : r[0]) + " of its rows are not 32-bit integers under text keys"};
  return {};
}

// "\"Cash\" = 900, \"Sound\" = 1", the first 20 and how many more.
std::string key_list(const std::map<std::string, std::int32_t, std::less<>>& values) {
  std::string out;
  std::size_t n = 0;
  for (const auto& [k, v] : values) {
    if (n++ == 20) return out + " and " + std::to_string(values.size() - 20) + " more";
    out += (out.empty() ? "\"" : ", \"") + k + "\" = " + std::to_string(v);
  }
  return out;
}

}  // namespace

// --- opening

SqliteStore::SqliteStore(std::string path, const SqliteStoreOptions& options)
    : path_(std::move(path)), options_(options) {
  status_.path = path_;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, const SqliteStoreOptions& options) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));
  store->open_file();
  if (store->db_ && store->status_.mode == StoreMode::read_write) {
    store->taken_seq_ = store->last_seq_;
    store->thread_ = std::thread([s = store.get()] { s->run(); });
  }
  return store;
}

SqliteStore::~SqliteStore() {
  if (thread_.joinable()) {
    stop_ = true;
    doorbell_.ring_now();
    thread_.join();  // the thread commits what is left, checkpoints and closes
    deliver_messages();
  }
  close_connection();
  store_handoff::delete_list(inbox_.take_all());
  store_handoff::delete_list(spare_.take_all());
  store_handoff::delete_list(free_);
}

void SqliteStore::open_file() {
  std::error_code ec;
  const fs::path file(path_);
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec)
      return fall_back_to_memory("cannot create the folder " + file.parent_path().string() + " for " + path_ + " (" +
                                 ec.message() + ")");
  }
  // Only a regular file is ever opened, checked or moved aside: a device
  // node, a FIFO or a folder in its place is left exactly as it is.
  if (auto kind = store_files::not_a_regular_file(path_))
    return fall_back_to_memory(path_ + " is " + *kind + ", not a settings file; it is left as it is");
  for (const char* suffix : store_files::kJournalSuffixes)
    if (auto kind = store_files::not_a_regular_file(path_ + suffix))
      return fall_back_to_memory(path_ + suffix + " is " + *kind + ", not a journal file of " + path_ +
                                 "; both are left as they are");

  const bool existed = fs::exists(fs::status(file, ec)) && fs::file_size(file, ec) > 0;
  bool main_file_only = false;  // read without its log file
  if (fs::exists(fs::status(file, ec))) {
    Check found;
    if (auto bad = store_files::header_problem(path_)) {
      if (bad->unreadable)
        return fall_back_to_memory("cannot read " + path_ + " (" + bad->why + "); the file is left where it is");
      found = {Check::damaged, bad->why};
    } else {
      // The log, before SQLite applies it (or a checkpoint overwrites it).
      const auto wal = store_files::inspect_wal(path_);
      if (wal.kind == store_files::WalFinding::damaged || wal.kind == store_files::WalFinding::foreign) {
        const bool foreign = wal.kind == store_files::WalFinding::foreign;
        std::string err;
        const auto kept =
            foreign
                ? store_files::keep_aside(path_, options_.now.value_or(std::time(nullptr)), {}, {"-wal", "-shm"}, err)
                : store_files::keep_aside(path_, options_.now.value_or(std::time(nullptr)), {"-wal"}, {}, err);
        if (!kept)
          return fall_back_to_memory("the log file " + path_ + "-wal " +
                                     (foreign ? "does not belong to " + path_ : "is damaged") + " (" + wal.why +
                                     ") and could not be kept aside (" + err + "); the files are left as they are");
        status_.moved_aside_to = *kept;
        if (foreign)
          report("settings store: the log file " + path_ + "-wal does not belong to " + path_ + " (" + wal.why +
                 "); it was not applied: it was moved to " + *kept + "-wal, beside a copy of the database at " + *kept +
                 "; the settings are those of " + path_ + " alone");
        else
          report("settings store: the log file " + path_ + "-wal is damaged (" + wal.why +
                 "); the settings are as they were before the damage; a copy of the file and its log was kept at " +
                 *kept + " and " + *kept + "-wal");
      }
      if (auto err = open_connection(SQLITE_OPEN_READWRITE)) {
        found = {Check::unreachable, *err};
      } else {
        found = check(db_);
        if (found.verdict == Check::unreachable && !found.read_failed) {
          // A file in a folder where the log and its index cannot be created
          // (a read-only folder, a full disk): a read-only connection reads it
          // when they exist, and otherwise, as the last resort, one that takes
          // the file as unchanging and reads the main file alone.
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
    }
    if (found.verdict == Check::unreachable) {
      return fall_back_to_memory("cannot read " + path_ + " (" + found.why +
                                 (store_files::disk_full(path_) ? "; the disk is full" : "") +
                                 "); the file is left as it is");
    }
    if (found.verdict == Check::damaged) {
      close_connection();
      std::string err;
      const auto moved = store_files::move_aside(path_, options_.now.value_or(std::time(nullptr)), err);
      if (!moved)
        return fall_back_to_memory("the settings file " + path_ + " is damaged (" + found.why +
                                   ") and could not be moved aside (" + err + ")");
      status_.moved_aside_to = *moved;
      report("settings store: the settings file " + path_ + " is damaged (" + found.why +
             "); it was moved aside, with its journal files, to " + *moved + "; starting with fresh settings");
    }
  }

  if (!db_) {
    if (auto err = open_connection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
      return fall_back_to_memory("cannot create " + path_ + " (" + *err +
                                 (store_files::disk_full(path_) ? "; the disk is full" : "") + ")");
  }
  // The checks passed (or the file is new): closing may checkpoint again.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (!configure()) return;
  status_.mode = sqlite3_db_readonly(db_, "main") == 1 ? StoreMode::read_only : StoreMode::read_write;
  if (status_.mode == StoreMode::read_write && !existed) {
    // A new file's commit counter starts at a random number, so that the log
    // of another new file never passes for this one's.
    std::random_device rd;
    const std::string sql = "PRAGMA user_version = " + std::to_string(static_cast<std::int32_t>(rd() | 1));
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  if (std::vector<std::string> r; rows(db_, "PRAGMA user_version", r) == SQLITE_OK && r.size() == 1)
    commit_counter_ = static_cast<std::uint32_t>(std::stoll(r[0]));
  if (status_.mode == StoreMode::read_write) open_pending_log();
  if (!load_values()) return;
  if (status_.mode == StoreMode::read_only) {
    reported_ |= kWriteFailure;  // said here, once
    std::string why;
    if (store_files::disk_full(path_)) why = " cannot be written: the disk is full";
    else if (main_file_only && fs::exists(path_ + "-wal", ec))
      why = " is read-only (its log file " + path_ + "-wal cannot be used there, so its latest changes are not seen)";
    else why = " is read-only";
    report("settings store: " + path_ + why +
           "; settings are read from it, and changes made in this session are kept in memory and will not be saved");
  }
  deliver_messages();
}

std::optional<std::string> SqliteStore::open_connection(int flags, const std::string& name) {
  const int rc = sqlite3_open_v2((name.empty() ? path_ : name).c_str(),
                                 &db_,
                                 flags | SQLITE_OPEN_EXRESCODE,
                                 options_.vfs.empty() ? nullptr : options_.vfs.c_str());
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
      fall_back_to_memory(
          "cannot use " + path_ + " (switching it to write-ahead logging failed: " +
          (rc != SQLITE_OK ? error_text(db_, rc) : "journal mode " + (r.empty() ? std::string("?") : r[0])) +
          (store_files::disk_full(path_) ? "; the disk is full" : "") + ")");
      return false;
    }
    const char* sync =
        options_.durability == Durability::full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
    for (const char* sql : {sync, kLogSizeLimit, kCreateTable}) {
      if (int e = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); e != SQLITE_OK) {
        fall_back_to_memory("cannot set up " + path_ + " (" + error_text(db_, e) +
                            (store_files::disk_full(path_) ? "; the disk is full" : "") + ")");
        return false;
      }
    }
    if (rows(db_, "PRAGMA application_id", r) == SQLITE_OK && r.size() == 1 && r[0] == "0")
      sqlite3_exec(db_, kMarkFile, nullptr, nullptr, nullptr);
    // Prepared once and reused for every commit; keys are always bound,
    // never spliced into the text.
    if (sqlite3_prepare_v3(db_, kWrite, -1, SQLITE_PREPARE_PERSISTENT, &write_, nullptr) != SQLITE_OK) {
      fall_back_to_memory("cannot use " + path_ + " (" + error_text(db_, sqlite3_errcode(db_)) + ")");
      return false;
    }
  }
  // Another process writing the same file (a second copy of the game) makes
  // a commit wait this long before it fails and is retried.
  sqlite3_busy_timeout(db_, 200);
  // Checkpoints happen on the store's thread only.
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(db_, &SqliteStore::on_wal_commit, this);
  return true;
}

void SqliteStore::open_pending_log() {
  if (options_.durability == Durability::full) return;  // each write waits for its commit anyway
  sqlite3_vfs* vfs = sqlite3_vfs_find(options_.vfs.empty() ? nullptr : options_.vfs.c_str());
  if (!vfs) return;
  std::string err;
  bool busy = false;
  // Another copy of the game holding it, or a file that cannot be made: each
  // write then waits for its commit, as durable as before, only slower.
  pending_ = PendingLog::open(vfs, path_ + "-pending", err, busy);
  if (!pending_) return;

  std::uint32_t saved = 0;
  if (std::vector<std::string> r;
      rows(db_, "SELECT value FROM settings WHERE key = '~store: saved through write'", r) == SQLITE_OK &&
      r.size() == 1)
    saved = static_cast<std::uint32_t>(std::stoll(r[0]));
  const auto records = pending_->read_all();
  std::vector<PendingRecord> todo;
  for (const auto& r : records)
    if (after(r.seq, saved)) todo.push_back(r);
  if (!todo.empty() && todo.front().seq != saved + 1) {
    // The table lost commits the log had been cut back after (a power cut
    // between them): applying the later writes alone would mix two states.
    std::string err2;
    const auto kept = store_files::keep_aside(path_, options_.now.value_or(std::time(nullptr)), {"-pending"}, {}, err2);
    report("settings store: " + path_ + "-pending holds " + std::to_string(todo.size()) +
           " writes that do not follow on from the database (earlier writes were lost, as in a power cut); they were "
           "not applied" +
           (kept ? "; a copy was kept at " + *kept + "-pending" : ""));
    todo.clear();
  }
  std::uint32_t through = saved;
  if (!todo.empty()) {
    std::map<std::string, std::int32_t, std::less<>> values;
    for (const auto& r : todo) values[r.key] = r.value;
    through = todo.back().seq;
    if (commit(values, through)) status_.replayed = todo.size();
  }
  // Writes go on from here: after the replayed ones, or, when their commit
  // failed, after the records still in the log, which then stays as it is.
  last_seq_ = processed_seq_ = through;
  committed_seq_ = unsaved_.empty() ? through : saved;
  if (unsaved_.empty()) pending_->restart(through + 1);
  unsaved_count_ = unsaved_.size();
}

bool SqliteStore::load_values() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
    if (status_.mode == StoreMode::read_only) return true;  // a read-only file without the table: every key reads 0
    fall_back_to_memory("cannot read " + path_ + " (" + error_text(db_, sqlite3_errcode(db_)) + ")");
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    if (key != kSavedThrough) values_[std::move(key)] = static_cast<std::int32_t>(sqlite3_column_int64(st, 1));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    fall_back_to_memory("cannot read " + path_ + " (" + error_text(db_, rc) + ")");
    return false;
  }
  for (const auto& [k, v] : unsaved_) values_[k] = v;  // replayed writes whose commit failed
  return true;
}

void SqliteStore::close_connection() {
  sqlite3_finalize(write_);
  write_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteStore::fall_back_to_memory(const std::string& why) {
  close_connection();
  pending_.reset();
  status_.mode = StoreMode::memory_only;
  report("settings store: " + why + "; the settings of this session are kept in memory and will not be saved");
}

void SqliteStore::report(const std::string& message) {
  status_.reports.push_back(message);
  eng::log_warning(message);
}

void SqliteStore::deliver_messages(bool wait) {
  if (!messages_waiting_.load(std::memory_order_acquire)) return;
  std::vector<std::string> m;
  {
    std::unique_lock<std::mutex> l(mutex_, std::defer_lock);
    if (wait) l.lock();
    else if (!l.try_lock()) return;  // the next call delivers them
    m.swap(messages_);
    messages_waiting_ = false;
  }
  for (const auto& s : m) report(s);
}

// --- the game's calls

std::int32_t SqliteStore::read(std::string_view key) {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void SqliteStore::write(std::string_view key, std::int32_t value) {
  if (auto it = values_.find(key); it != values_.end()) it->second = value;
  else values_.emplace(std::string(key), value);
  if (!thread_.joinable()) {
    in_memory_.emplace(key);
    status_.unsaved_values = in_memory_.size();
    ++status_.failed_writes;
    return;
  }
  // Read before the write is handed over, so the thread cannot have
  // committed this write yet: `committed` says only whether the earlier ones are.
  const std::uint32_t seq = ++last_seq_;
  const std::uint32_t committed = committed_seq_.load();
  store_handoff::QueuedWrite* w = node();
  w->seq = seq;
  w->key.assign(key);
  w->value = value;
  inbox_.push(w);
  doorbell_.ring();
  bool logged = false;
  if (pending_) {
    if (committed == seq - 1 && (!pending_->empty() || pending_->broken())) {
      // Everything in the pending log is in the table: start it over with
      // this write, in one write to the file, so it stays a few records
      // long. (If the thread commits this write before the record is in
      // the file, the record is just one the table already holds.)
      logged = pending_->start_over_with(seq, key, value);
    } else {
      if (pending_->size() > kPendingLimit) {
        // Writes without pause for a long while: this one waits for the
        // commits, so the log cannot grow without end.
        doorbell_.ring_now();
        std::unique_lock<std::mutex> l(mutex_);
        done_.wait(l, [&] { return !after(seq - 1, processed_seq_); });
        if (!after(seq - 1, committed_seq_)) pending_->restart(seq);
      }
      logged = pending_->append(seq, key, value);
    }
  }
  if (!logged) {
    // Not in the pending log: it is saved only once committed.
    doorbell_.ring_now();
    std::unique_lock<std::mutex> l(mutex_);
    done_.wait(l, [&] { return !after(seq, processed_seq_); });
  }
  deliver_messages(false);
}

store_handoff::QueuedWrite* SqliteStore::node() {
  if (!free_) free_ = spare_.take_all();
  if (!free_) return new store_handoff::QueuedWrite;
  return std::exchange(free_, free_->next);
}

std::map<std::string, std::int32_t> SqliteStore::snapshot() { return {values_.begin(), values_.end()}; }

void SqliteStore::checkpoint() {
  if (!thread_.joinable()) return;
  checkpoint_due_ = true;
  doorbell_.ring();
  deliver_messages(false);
}

void SqliteStore::settle() {
  if (thread_.joinable()) {
    doorbell_.ring_now();
    std::unique_lock<std::mutex> l(mutex_);
    // The thread marks itself busy under the lock before it takes anything,
    // so between them the three conditions leave no gap.
    done_.wait(l, [&] { return inbox_.empty() && !checkpoint_due_ && !busy_ && processed_seq_ == last_seq_; });
  }
  deliver_messages();
}

const StoreStatus& SqliteStore::status() {
  deliver_messages();
  if (thread_.joinable()) {
    std::lock_guard<std::mutex> l(mutex_);
    status_.unsaved_values = unsaved_count_;
    status_.failed_writes = failed_writes_;
    status_.log_pages = log_pages_;
    status_.checkpoints = checkpoints_;
  }
  status_.queued = thread_.joinable() && pending_ != nullptr;
  return status_;
}

// --- the store's thread

void SqliteStore::run() {
  // No wake-up preemption: a write that rings for this thread never hands
  // it the game's CPU on the spot (it runs when a CPU is free, or at the
  // next tick). Its share of the CPU stays that of any other thread.
  sched_param batch{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);

  const auto ready = [&] { return stop_ || !inbox_.empty() || checkpoint_due_; };
  auto awake_until = std::chrono::steady_clock::now();
  for (;;) {
    if (!ready()) {
      if (!unsaved_.empty()) {
        // Values whose commit failed are tried again with the next write,
        // and every second meanwhile.
        doorbell_.wait(ready, std::chrono::steady_clock::now() + std::chrono::seconds(1));
      } else if (std::chrono::steady_clock::now() < awake_until) {
        // Writes came lately: more are likely, and a thread that naps needs
        // no wake-up from each of them. It looks again when the nap ends.
        doorbell_.nap(ready, kNap);
        if (!ready()) continue;
      } else {
        doorbell_.wait(ready);
      }
    }
    {
      std::lock_guard<std::mutex> l(mutex_);
      busy_ = true;
    }
    const bool stopping = stop_;
    const bool asked = checkpoint_due_.exchange(false);
    store_handoff::QueuedWrite* batch_list = store_handoff::oldest_first(inbox_.take_all());

    bool ok = true;
    std::size_t taken = 0;
    if (batch_list || !unsaved_.empty()) {
      auto values = unsaved_;
      for (auto* w = batch_list; w; w = w->next) {
        values.insert_or_assign(w->key, w->value);
        taken_seq_ = w->seq;
        ++taken;
      }
      ok = commit(values, taken_seq_);
      // A log that cannot grow (a full disk): after a checkpoint the next
      // commit starts it over from its beginning.
      if (!ok) {
        checkpoint_now();
        ok = commit(values, taken_seq_);
      }
    }
    // The nodes go back to the game's thread for its next writes.
    while (batch_list) spare_.push(std::exchange(batch_list, batch_list->next));
    if (asked || log_pages_ >= options_.checkpoint_pages) checkpoint_now();

    processed_seq_ = taken_seq_;
    if (ok) committed_seq_ = taken_seq_;
    if (taken > 0) awake_until = std::chrono::steady_clock::now() + kStayAwake;
    {
      std::lock_guard<std::mutex> l(mutex_);
      if (!ok) failed_writes_ += taken;
      unsaved_count_ = unsaved_.size();
      busy_ = false;
    }
    done_.notify_all();
    if (stopping && inbox_.empty()) break;
  }
  finish();
}

bool SqliteStore::commit(const std::map<std::string, std::int32_t, std::less<>>& values, std::uint32_t through) {
  errno = 0;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  auto put = [&](std::string_view key, std::int32_t value) {
    sqlite3_bind_text(write_, 1, text_of(key), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(write_, 2, value);
    const int r = sqlite3_step(write_);
    sqlite3_reset(write_);
    sqlite3_clear_bindings(write_);
    return r == SQLITE_DONE ? SQLITE_OK : r;
  };
  for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it) rc = put(it->first, it->second);
  // Only the store that holds the pending log says how far the table holds
  // it (a second copy of the game, writing without one, leaves the row alone).
  if (rc == SQLITE_OK && pending_) rc = put(kSavedThrough, static_cast<std::int32_t>(through));
  // The commit counter goes up by one from the file's own value, read under
  // this transaction's write lock: another copy of the game on the same file
  // may have committed since this store last did, and the log's counters must
  // still run on one by one from the database's.
  std::uint32_t next = commit_counter_ + 1;
  if (std::vector<std::string> r; rc == SQLITE_OK && rows(db_, "PRAGMA user_version", r) == SQLITE_OK && r.size() == 1)
    next = static_cast<std::uint32_t>(std::stoll(r[0])) + 1;
  if (rc == SQLITE_OK) {
    const std::string sql = "PRAGMA user_version = " + std::to_string(static_cast<std::int32_t>(next));
    rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  const int sys = errno;
  if (rc != SQLITE_OK) {
    const std::string why = error_text(db_, rc, sys) + (store_files::disk_full(path_) ? "; the disk is full" : "");
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    for (const auto& [k, v] : values) unsaved_.insert_or_assign(k, v);
    last_failure_ = why;
    post_once(kWriteFailure,
              "settings store: cannot save to " + path_ + " (" + why +
                  "); changes are kept in memory for this session and saved when saving works again");
    return false;
  }
  commit_counter_ = next;
  if ((reported_ & kWriteFailure) && !unsaved_.empty()) {
    reported_ &= ~kWriteFailure;
    post("settings store: saving to " + path_ + " works again; " + std::to_string(unsaved_.size()) +
         " values kept in memory were saved");
  }
  unsaved_.clear();
  return true;
}

void SqliteStore::checkpoint_now() {
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    reported_ &= ~kCheckpointFailure;
    ++checkpoints_;
    return;
  }
  if ((rc & 0xff) == SQLITE_BUSY) return;  // another copy of the game is at it
  post_once(kCheckpointFailure,
            "settings store: the checkpoint of " + path_ + " failed (" + error_text(db_, rc) +
                (store_files::disk_full(path_) ? "; the disk is full" : "") + "); saved settings stay in its log file");
}

void SqliteStore::finish() {
  // Values whose commit failed get one last try.
  if (!unsaved_.empty()) {
    checkpoint_now();
    const auto values = unsaved_;
    commit(values, processed_seq_);
  }
  if (!unsaved_.empty()) {
    const bool in_log = pending_ && !pending_->broken();
    post("settings store: " + std::to_string(unsaved_.size()) + " settings could not be saved to " + path_ + " (" +
         last_failure_ + "): " + key_list(unsaved_) +
         (in_log ? "; they are kept in " + path_ + "-pending and will be saved when the game next starts"
                 : "; they are lost"));
  }
  // The last connection to close checkpoints and removes the log.
  close_connection();
  if (unsaved_.empty() && pending_) pending_->remove();
  std::lock_guard<std::mutex> l(mutex_);
  unsaved_count_ = unsaved_.size();
}

void SqliteStore::post(const std::string& message) {
  std::lock_guard<std::mutex> l(mutex_);
  messages_.push_back(message);
  messages_waiting_.store(true, std::memory_order_release);
}

void SqliteStore::post_once(unsigned kind, const std::string& message) {
  if (reported_ & kind) return;
  reported_ |= kind;
  post(message);
}

int SqliteStore::on_wal_commit(void* self, sqlite3*, const char*, int pages) {
  static_cast<SqliteStore*>(self)->log_pages_ = pages;
  return SQLITE_OK;
}

}  // namespace eng
