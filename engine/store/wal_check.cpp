#include "engine/store/wal_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace eng::store_files {

namespace {

std::uint32_t be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[0]);
}

// The whole of a regular file, or nothing (a file of another kind is never read).
std::optional<std::string> slurp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

// The log's checksum: pairs of 32-bit words summed into two running values,
// the words read in the byte order the log's magic number names.
struct Sum {
  std::uint32_t a = 0, b = 0;
  bool operator==(const Sum&) const = default;
};
Sum add(Sum s, const unsigned char* p, std::size_t n, bool big_endian) {
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint32_t x0 = big_endian ? be32(p + i) : le32(p + i);
    const std::uint32_t x1 = big_endian ? be32(p + i + 4) : le32(p + i + 4);
    s.a += x0 + s.b;
    s.b += x1 + s.a;
  }
  return s;
}

}  // namespace

WalFinding inspect_wal(const std::string& db_path) {
  WalFinding f;
  const auto wal = slurp(db_path + "-wal");
  if (!wal || wal->size() < 32) return f;
  const auto* w = reinterpret_cast<const unsigned char*>(wal->data());
  const std::uint32_t magic = be32(w);
  if ((magic & 0xfffffffe) != 0x377f0682) return f;  // SQLite ignores such a file and so do we
  const bool big_endian = (magic & 1) != 0;
  const std::uint32_t page_size = be32(w + 8);
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return f;
  const std::size_t frame_size = 24 + page_size;
  const Sum header_sum{be32(w + 24), be32(w + 28)};
  bool chain = add({}, w, 24, big_endian) == header_sum;

  // The database's own header: page size, commit counter, size in pages.
  const auto db = slurp(db_path);
  const bool db_known = db && db->size() >= 100;
  const auto* d = db_known ? reinterpret_cast<const unsigned char*>(db->data()) : nullptr;
  std::uint32_t db_page_size = 0, db_counter = 0, db_pages = 0;
  if (db_known) {
    db_page_size = static_cast<std::uint32_t>(d[16]) << 8 | d[17];
    if (db_page_size == 1) db_page_size = 65536;
    db_counter = be32(d + 60);
    db_pages = be32(d + 24) == be32(d + 92)
                   ? be32(d + 28)
                   : static_cast<std::uint32_t>(db->size() / (db_page_size ? db_page_size : 4096));
  }

  f.kind = WalFinding::sound;
  Sum seed = header_sum;
  std::uint32_t pages = db_pages;  // the database's size before the commit being read
  std::uint32_t group_frames = 0;  // frames of that commit so far
  std::uint32_t group_highest = 0;  // the highest page it writes
  std::vector<std::uint32_t> counters;  // the commit counter in each copy of page 1
  std::string jump;
  bool intact_after_damage = false;
  for (std::size_t at = 32; at + frame_size <= wal->size(); at += frame_size) {
    const unsigned char* fr = w + at;
    if (std::memcmp(fr + 8, w + 16, 8) != 0) break;  // another generation's leftovers: the log ends here
    const std::uint32_t page = be32(fr), commit_size = be32(fr + 4);
    const Sum stored{be32(fr + 16), be32(fr + 20)};
    // Checked on its own, from the checksum its predecessor stored: a frame
    // past a damaged one still checks out, which shows what SQLite drops.
    const bool intact = page != 0 && add(add(seed, fr, 8, big_endian), fr + 24, page_size, big_endian) == stored;
    seed = stored;
    if (chain && intact) {
      ++group_frames;
      group_highest = std::max(group_highest, page);
      if (page == 1) counters.push_back(be32(fr + 24 + 60));
      if (commit_size != 0) {
        ++f.applied_commits;
        if (db_known && jump.empty() && (group_highest > pages + group_frames || commit_size > pages + group_frames))
          jump = "its commit " + std::to_string(f.applied_commits) + " grows the database from " +
                 std::to_string(pages) + " to " + std::to_string(std::max(group_highest, commit_size)) + " pages";
        pages = commit_size;
        group_frames = group_highest = 0;
      }
      continue;
    }
    chain = false;
    if (commit_size != 0) {
      ++f.lost_commits;
      intact_after_damage = intact_after_damage || intact;
    }
  }

  // A commit frame that checks out after the damage shows commits were
  // there; a torn last commit alone (a write that never returned) is not damage.
  if (intact_after_damage) {
    f.kind = WalFinding::damaged;
    f.why = f.applied_commits == 0 && add({}, w, 24, big_endian) != header_sum
                ? "its header fails its checksum, so none of its " + std::to_string(f.lost_commits) +
                      " commits can be applied"
                : "a frame after commit " + std::to_string(f.applied_commits) + " fails its checksum, so the " +
                      std::to_string(f.lost_commits) + " commits after it cannot be applied";
    return f;
  }
  if (f.applied_commits == 0 || !db_known) return f;
  if (page_size != db_page_size) {
    f.kind = WalFinding::foreign;
    f.why = "its pages are " + std::to_string(page_size) + " bytes, the database's " + std::to_string(db_page_size);
    return f;
  }
  if (!counters.empty()) {
    bool follows = counters.front() == db_counter + 1;
    for (std::uint32_t c : counters) follows = follows || c == db_counter;
    if (!follows) {
      f.kind = WalFinding::foreign;
      f.why = "its commits do not follow on from the database's (commit counter " + std::to_string(db_counter) +
              " in the database, " + std::to_string(counters.front()) + " in the log)";
      return f;
    }
  }
  if (!jump.empty()) {
    f.kind = WalFinding::foreign;
    f.why = jump;
  }
  return f;
}

}  // namespace eng::store_files
