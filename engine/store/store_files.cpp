#include "engine/store/store_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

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
  for (const char* s : kJournalSuffixes) {
    const std::string from = path + s;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, target + s, ec);
    if (ec) {
      error_out = "cannot rename " + from + " to " + target + s + ": " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

std::optional<std::string> header_problem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("it cannot be read: ") + std::strerror(errno);
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  char head[100];
  in.read(head, sizeof head);
  const auto got = in.gcount();
  if (got == 0) return std::nullopt;
  if (got < static_cast<std::streamsize>(sizeof head))
    return "it is truncated (" + std::to_string(got) + " bytes, shorter than a database header)";
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) return std::string("it is not a SQLite database");
  return std::nullopt;
}

}  // namespace eng::store_files
