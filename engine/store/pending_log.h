#pragma once
// PendingLog: the file beside the settings database ("settings.db-pending")
// that holds writes the game has made but the store's thread has not yet
// committed. The game's write appends one small record (a write into the
// kernel's page cache, a few microseconds) and returns: the value survives
// the game being killed from then on. The store's thread commits the values
// to SQLite; once everything appended is committed, the next write starts
// the log over.
//
// Layout, little-endian:
//   header (24 bytes): "PrkPend1", generation u32, first seq u32,
//                      reserved u32, checksum u32 of the 20 bytes before it
//   record: seq u32, value i32, key length u32, key bytes,
//           checksum u32 (of the generation and the record's bytes)
// Records of one generation have consecutive seq numbers from `first seq`.
// Reading stops at the first record that does not continue that chain, so
// records left over from an earlier generation, or a record torn by a kill,
// are never taken for writes.
//
// All I/O goes through a SQLite VFS, the same one the database uses, so a
// test VFS that fails calls or drops unsynced writes covers this file too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_vfs;
struct sqlite3_file;

namespace eng {

struct PendingRecord {
  std::uint32_t seq = 0;
  std::string key;
  std::int32_t value = 0;
};

class PendingLog {
 public:
  ~PendingLog();
  PendingLog(const PendingLog&) = delete;
  PendingLog& operator=(const PendingLog&) = delete;

  // Opens (creating) `path` through `vfs` and takes a lock on it that only
  // one store at a time holds. Returns nullptr with `error_out` set when the
  // file cannot be opened, or with `busy_out` set when another store (a
  // second copy of the game) holds it.
  static std::unique_ptr<PendingLog> open(sqlite3_vfs* vfs,
                                          const std::string& path,
                                          std::string& error_out,
                                          bool& busy_out);

  // The records of the current generation, in order.
  std::vector<PendingRecord> read_all();
  // Starts a new generation whose first record will carry `first_seq`
  // (earlier records are no longer read). False when the write fails.
  bool restart(std::uint32_t first_seq);
  // Appends one record; false when the write fails (the file is then left
  // so that the record does not read back).
  // Builds the record in a buffer kept from call to call, so that appending
  // allocates nothing once the buffer has grown to the longest key.
  bool append(std::uint32_t seq, std::string_view key, std::int32_t value);
  // restart(seq) and append(seq, ...) in one write: the header of a new
  // generation and its first record. False when the write fails; the log is
  // then broken (as after a failed append) until the next restart, and what
  // it held before reads as it did or not at all.
  bool start_over_with(std::uint32_t seq, std::string_view key, std::int32_t value);
  std::int64_t size() const { return end_; }
  bool empty() const { return end_ <= 24; }
  // An append failed since the last restart(): records after it are not in the file.
  bool broken() const { return broken_; }
  // Closes and deletes the file (nothing in it is needed any more).
  void remove();

 private:
  PendingLog() = default;
  bool write_at(std::string_view bytes, std::int64_t offset);
  void put_header(std::string& out, std::uint32_t generation, std::uint32_t first_seq) const;
  void put_record(
      std::string& out, std::uint32_t generation, std::uint32_t seq, std::string_view key, std::int32_t value) const;

  sqlite3_vfs* vfs_ = nullptr;
  sqlite3_file* file_ = nullptr;
  int lock_fd_ = -1;
  std::string path_;
  std::uint32_t generation_ = 0;
  std::uint32_t next_seq_ = 0;
  std::int64_t end_ = 0;
  bool broken_ = false;  // an append failed: nothing more chains on until restart()
  std::string record_;  // the record being appended
};

}  // namespace eng
