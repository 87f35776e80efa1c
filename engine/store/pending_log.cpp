#include "engine/store/pending_log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace eng {

namespace {

constexpr char kMagic[8] = {'P', 'r', 'k', 'P', 'e', 'n', 'd', '1'};
constexpr std::int64_t kHeaderSize = 24;

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// FNV-1a, seeded with the generation so that a record of an earlier
// generation never checks out in a later one.
std::uint32_t checksum(std::uint32_t seed, const char* p, std::size_t n) {
  std::uint32_t h = 2166136261u ^ seed;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  return h;
}

}  // namespace

PendingLog::~PendingLog() {
  if (file_) {
    if (file_->pMethods) file_->pMethods->xClose(file_);
    sqlite3_free(file_);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::unique_ptr<PendingLog> PendingLog::open(sqlite3_vfs* vfs,
                                             const std::string& path,
                                             std::string& error_out,
                                             bool& busy_out) {
  busy_out = false;
  std::unique_ptr<PendingLog> log(new PendingLog());
  log->vfs_ = vfs;
  std::string full(static_cast<std::size_t>(vfs->mxPathname) + 1, '\0');
  if (vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data()) != SQLITE_OK) full = path;
  log->path_ = full.c_str();
  // The lock is a BSD lock on a descriptor of our own: it does not mix with
  // the POSIX locks SQLite takes on its own files.
  log->lock_fd_ = ::open(log->path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (log->lock_fd_ < 0) {
    error_out = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(log->lock_fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_out = "not a regular file";
    return nullptr;
  }
  if (flock(log->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    busy_out = errno == EWOULDBLOCK;
    error_out = std::strerror(errno);
    return nullptr;
  }
  log->file_ = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
  std::memset(log->file_, 0, static_cast<std::size_t>(vfs->szOsFile));
  int out_flags = 0;
  const int rc = vfs->xOpen(vfs,
                            log->path_.c_str(),
                            log->file_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_JOURNAL,
                            &out_flags);
  if (rc != SQLITE_OK) {
    error_out = sqlite3_errstr(rc);
    return nullptr;
  }
  return log;
}

bool PendingLog::write_at(std::string_view bytes, std::int64_t offset) {
  return file_->pMethods->xWrite(file_, bytes.data(), static_cast<int>(bytes.size()), offset) == SQLITE_OK;
}

std::vector<PendingRecord> PendingLog::read_all() {
  std::vector<PendingRecord> out;
  sqlite3_int64 size = 0;
  if (file_->pMethods->xFileSize(file_, &size) != SQLITE_OK || size < kHeaderSize) return out;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read fills the rest with zeros, which no record checks out as.
  const int rc = file_->pMethods->xRead(file_, bytes.data(), static_cast<int>(size), 0);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0 || get32(p + 20) != checksum(0, bytes.data(), 20)) return out;
  generation_ = get32(p + 8);
  std::uint32_t seq = get32(p + 12);
  std::int64_t at = kHeaderSize;
  while (at + 16 <= size) {
    const unsigned char* r = p + at;
    const std::uint32_t len = get32(r + 8);
    if (get32(r) != seq || len > 4096 || at + 16 + len > size) break;
    if (get32(r + 12 + len) != checksum(generation_, bytes.data() + at, 12 + len)) break;
    out.push_back({seq, std::string(bytes.data() + at + 12, len), static_cast<std::int32_t>(get32(r + 4))});
    ++seq;
    at += 16 + len;
  }
  // Appends go on from the end of the chain.
  next_seq_ = seq;
  end_ = at;
  return out;
}

void PendingLog::put_header(std::string& out, std::uint32_t generation, std::uint32_t first_seq) const {
  const std::size_t at = out.size();
  out.append(kMagic, sizeof kMagic);
  put32(out, generation);
  put32(out, first_seq);
  put32(out, 0);
  put32(out, checksum(0, out.data() + at, out.size() - at));
}

void PendingLog::put_record(
    std::string& out, std::uint32_t generation, std::uint32_t seq, std::string_view key, std::int32_t value) const {
  const std::size_t at = out.size();
  put32(out, seq);
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(key.size()));
  out += key;
  put32(out, checksum(generation, out.data() + at, out.size() - at));
}

bool PendingLog::restart(std::uint32_t first_seq) {
  std::string h;
  put_header(h, generation_ + 1, first_seq);
  if (!write_at(h, 0)) return false;
  ++generation_;
  broken_ = false;
  next_seq_ = first_seq;
  end_ = kHeaderSize;
  return true;
}

bool PendingLog::append(std::uint32_t seq, std::string_view key, std::int32_t value) {
  if (broken_ || seq != next_seq_ || key.size() > 4096) return false;
  record_.clear();
  put_record(record_, generation_, seq, key, value);
  if (!write_at(record_, end_)) {
    // A record that failed may be half there; whatever comes next must not
    // chain on from it, so no further record is taken in this generation.
    broken_ = true;
    return false;
  }
  ++next_seq_;
  end_ += static_cast<std::int64_t>(record_.size());
  return true;
}

bool PendingLog::start_over_with(std::uint32_t seq, std::string_view key, std::int32_t value) {
  if (key.size() > 4096) return false;
  record_.clear();
  put_header(record_, generation_ + 1, seq);
  put_record(record_, generation_ + 1, seq, key, value);
  // The generation moves on even when the write fails: whatever part of it
  // reached the file must not chain on with records of the old number.
  ++generation_;
  if (!write_at(record_, 0)) {
    broken_ = true;
    return false;
  }
  broken_ = false;
  next_seq_ = seq + 1;
  end_ = static_cast<std::int64_t>(record_.size());
  return true;
}

void PendingLog::remove() {
  if (file_) {
    file_->pMethods->xClose(file_);
    sqlite3_free(file_);
    file_ = nullptr;
  }
  vfs_->xDelete(vfs_, path_.c_str(), 0);
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace eng
