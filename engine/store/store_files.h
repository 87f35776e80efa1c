#pragma once
// File handling around the settings database: its journal files and moving a
// damaged database aside without losing any of it.
#include <array>
#include <ctime>
#include <optional>
#include <string>

namespace eng::store_files {

// The files SQLite may keep beside a database, by suffix.
inline constexpr std::array<const char*, 3> kJournalSuffixes = {"-wal", "-shm", "-journal"};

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

// Why the first bytes of the file cannot be a SQLite database ("it is not a
// SQLite database"), or nullopt when they can. A file shorter than the
// header (but not empty) counts as truncated; an empty file is an empty
// database.
std::optional<std::string> header_problem(const std::string& path);

}  // namespace eng::store_files
