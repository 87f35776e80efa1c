#pragma once
// Looks at a database's write-ahead log before SQLite opens it, to find the
// two cases SQLite handles without a word:
//   - a damaged log: commits in the log beyond a frame that fails its
//     checksum. SQLite applies the commits before that frame and silently
//     drops the rest, and the next checkpoint overwrites the log.
//   - a log that belongs to another database (an old log beside a restored
//     backup, or a log copied from somewhere else). SQLite would apply it and
//     replace this database's pages with the other file's.
// A log is taken as this database's when the settings store's commit counter
// (the header's user_version, which every commit of the store raises by one)
// follows on from the database's, and the page counts grow as commits can.
#include <string>

namespace eng::store_files {

struct WalFinding {
  enum Kind {
    none,  // no log, or an empty one
    sound,  // a log SQLite applies whole
    damaged,  // commits past a damaged frame would be dropped
    foreign,  // the log does not follow on from this database
  } kind = none;
  std::string why;  // for damaged and foreign: what was found
  int applied_commits = 0;  // commits SQLite applies
  int lost_commits = 0;  // commits at or past the damage, which SQLite drops
};

WalFinding inspect_wal(const std::string& db_path);

}  // namespace eng::store_files
