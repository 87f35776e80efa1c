#pragma once
// The player's folders as the freedesktop conventions name them.
//
// pictures_dir(): XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config/user-dirs.dirs), whose value is "$HOME/..." or an absolute path
// in double quotes; a missing file or entry, a relative path or a value equal
// to $HOME itself (xdg-user-dirs' way of saying "disabled") gives ~/Pictures.
#include <ctime>
#include <filesystem>
#include <string>

namespace eng {

std::filesystem::path pictures_dir();
// The same, from a given home and text of user-dirs.dirs (empty: no file).
std::filesystem::path pictures_dir_from(const std::string& home, const std::string& user_dirs_text);

// "parking-2026-12-24_14-05-09.png" for that local time; with `n` > 0,
// "parking-2026-12-24_14-05-09-2.png" and so on, for several in one second.
std::string screenshot_name(std::time_t when, int n = 0);

// A new file in `dir` (created with its parents) named for the time `when`;
// empty with `error` set when the folder cannot be made.
std::filesystem::path new_screenshot_path(const std::filesystem::path& dir, std::time_t when, std::string* error);

}  // namespace eng
