#include "engine/store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace eng::store_files {

namespace fs = std::filesystem;

namespace {

bool taken(const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(name, ec))) return true;
  for (const char* s : kJournalSuffixes)
    if (fs::exists(fs::symlink_status(name + s, ec))) return true;
  return false;
}

// Renames each file `path` + suffix that exists to `target` + the same
// suffix, in order; false with `error_out` set at the first that fails
// (those renamed before it stay renamed).
bool move_journals(const std::string& path,
                   const std::string& target,
                   std::span<const char* const> suffixes,
                   std::string& error_out) {
  std::error_code ec;
  for (const char* s : suffixes) {
    const std::string from = path + s;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, target + s, ec);
    if (ec) {
      error_out = "cannot rename " + from + " to " + target + s + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

std::string aside_name(const std::string& path, std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path + ".corrupt-" + stamp;
  if (!taken(base)) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

std::optional<std::string> move_aside(const std::string& path, std::time_t now, std::string& error_out) {
  const std::string target = aside_name(path, now);
  std::error_code ec;
  // The database first: if it cannot be renamed nothing has moved. A journal
  // left behind after it would be replayed into a fresh database of the old
  // name, so a journal that cannot follow is an error the caller must heed.
  fs::rename(path, target, ec);
  if (ec) {
    error_out = "cannot rename " + path + " to " + target + ": " + ec.message();
    return std::nullopt;
  }
  if (!move_journals(path, target, kJournalSuffixes, error_out)) return std::nullopt;
  return target;
}

std::optional<std::string> keep_aside(const std::string& path,
                                      std::time_t now,
                                      const std::vector<const char*>& copy,
                                      const std::vector<const char*>& move,
                                      std::string& error_out) {
  const std::string target = aside_name(path, now);
  std::error_code ec;
  auto copy_one = [&](const std::string& from, const std::string& to) {
    if (!fs::exists(fs::symlink_status(from, ec))) return true;
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) error_out = "cannot copy " + from + " to " + to + ": " + ec.message();
    return !ec;
  };
  if (!copy_one(path, target)) return std::nullopt;
  for (const char* s : copy)
    if (!copy_one(path + s, target + s)) return std::nullopt;
  if (!move_journals(path, target, move, error_out)) return std::nullopt;
  return target;
}

std::optional<std::string> not_a_regular_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;  // missing (or unreachable: opening says why)
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: return std::nullopt;
    case S_IFDIR: return std::string("a folder");
    case S_IFCHR: return std::string("a character device");
    case S_IFBLK: return std::string("a block device");
    case S_IFIFO: return std::string("a FIFO");
    case S_IFSOCK: return std::string("a socket");
    default: return std::string("not a regular file");
  }
}

std::optional<HeaderProblem> header_problem(const std::string& path) {
  // Without blocking: a FIFO put in the file's place must not hang the game.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return HeaderProblem{true, std::strerror(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return HeaderProblem{true, "it is not a regular file"};
  }
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  char head[100];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return HeaderProblem{true, std::strerror(e)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got == 0) return std::nullopt;
  if (got < sizeof head)
    return HeaderProblem{false, "it is truncated (" + std::to_string(got) + " bytes, shorter than a database header)"};
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) return HeaderProblem{false, "it is not a SQLite database"};
  return std::nullopt;
}

bool disk_full(const std::string& path) {
  struct statvfs sv {};
  std::error_code ec;
  const fs::path p(path);
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  return statvfs(folder.c_str(), &sv) == 0 && sv.f_bavail == 0;
}

}  // namespace eng::store_files
