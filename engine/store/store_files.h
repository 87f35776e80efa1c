#pragma once
// File handling around the settings database: its journal files, what kind
// of file a path names, and moving or copying a database aside without
// losing any of it.
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace eng::store_files {

// The files the store and SQLite may keep beside a database, by suffix.
inline constexpr std::array<const char*, 4> kJournalSuffixes = {"-wal", "-shm", "-journal", "-pending"};

// "settings.db.corrupt-20261222-231500" for `now` in UTC, followed by "-2",
// "-3"... when that name, or a journal file of it, already exists.
std::string aside_name(const std::string& path, std::time_t now);

// Renames the database and each of its journal files that exists to
// aside_name(path, now) plus the same suffix, so the moved files still open
// together. Returns the new database name, or nullopt with `error_out` set
// when a rename fails (files already renamed stay renamed; none is deleted;
// a fresh database must not be started at `path` then, as a journal left
// there would be replayed into it).
std::optional<std::string> move_aside(const std::string& path, std::time_t now, std::string& error_out);

// Keeps a copy of the database and of the journal files named by `copy`
// (suffixes), and moves those named by `move`, under aside_name(path, now).
// Returns the new database name, or nullopt with `error_out` set.
std::optional<std::string> keep_aside(const std::string& path,
                                      std::time_t now,
                                      const std::vector<const char*>& copy,
                                      const std::vector<const char*>& move,
                                      std::string& error_out);

// What a path that exists but is no regular file is ("a character device",
// "a FIFO", "a folder"...), or nullopt for a regular file (or a link to one)
// and for a path that does not exist.
std::optional<std::string> not_a_regular_file(const std::string& path);

// What the first bytes of the file say against it being a SQLite database.
struct HeaderProblem {
  bool unreadable = false;  // the file cannot be read (permissions...): not damage
  std::string why;  // "it is not a SQLite database", "Permission denied"...
};
// Nullopt when the bytes can start a database. A file shorter than the
// header (but not empty) counts as truncated; an empty file is an empty
// database. Opens the file without blocking and reads only a regular file.
std::optional<HeaderProblem> header_problem(const std::string& path);

// True when the file system holding `path` has no free blocks left.
bool disk_full(const std::string& path);

}  // namespace eng::store_files
