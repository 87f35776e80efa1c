/*
 * Works out which folder the player's pictures go to and picks an unused file name in a folder.
 * pictures_dir() gathers the environment and the settings text and leaves the decision to
 * pictures_dir_from(), which reads neither and so can be run on made-up input.
 * new_screenshot_path() takes its folder from the caller, creates it and tries the names from
 * screenshot_name() in turn.
 */
#include "engine/platform/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace eng {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A trailing '\r' goes too, so text with CRLF line ends parses the same.
std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs text, with $HOME
// expanded; empty when it is not there or not usable.
std::string pictures_entry(const std::string& home, const std::string& text) {
  std::istringstream in(text);
  std::string line, found;
  while (std::getline(in, line)) {
    const std::string l = trim(line);
    if (l.empty() || l[0] == '#') continue;
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos || trim(std::string_view(l).substr(0, eq)) != "XDG_PICTURES_DIR") continue;
    std::string v = trim(std::string_view(l).substr(eq + 1));
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.starts_with("$HOME")) {
      const std::string rest = v.substr(5);
      if (!rest.empty() && rest[0] != '/') continue;  // "$HOMEX" is no folder of the home
      v = home + rest;
    }
    if (v.empty() || v[0] != '/') continue;
    found = v;  // the last entry wins, as for the shell that reads the file
  }
  auto folder = [](const std::string& p) {
    std::string n = std::filesystem::path(p).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
  };
  // Trailing slashes do not matter here: with home /home/u, "$HOME/" expands to /home/u/ and still
  // counts as disabled. Only the last accepted entry is compared, so an earlier usable one is not
  // brought back.
  if (!found.empty() && folder(found) == folder(home)) return {};
  return found;
}

}  // namespace

std::filesystem::path pictures_dir_from(const std::string& home, const std::string& user_dirs_text) {
  if (std::string e = pictures_entry(home, user_dirs_text); !e.empty()) return e;
  return std::filesystem::path(home.empty() ? "." : home) / "Pictures";
}

std::filesystem::path pictures_dir() {
  const std::string home = env("HOME");
  std::string config = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored just like an unset one.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::stringstream text;
  if (in) text << in.rdbuf();
  return pictures_dir_from(home, text.str());
}

std::string screenshot_name(std::time_t when, int n) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &tm);
  std::string name = std::string("parking-") + stamp;
  // The first name carries no number, so n = 1 gives "-2", the second picture of that second.
  if (n > 0) name += "-" + std::to_string(n + 1);
  return name + ".png";
}

std::filesystem::path new_screenshot_path(const std::filesystem::path& dir, std::time_t when, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    if (error) *error = dir.string() + ": cannot make the folder (" + (ec ? ec.message() : "not a folder") + ")";
    return {};
  }
  // Tries n = 0 to 999, so the last name ends in "-1000". The file itself is not created here.
  for (int n = 0; n < 1000; ++n) {
    std::filesystem::path p = dir / screenshot_name(when, n);
    if (!std::filesystem::exists(p, ec)) return p;
  }
  if (error) *error = dir.string() + ": too many screenshots in this second";
  return {};
}

}  // namespace eng
