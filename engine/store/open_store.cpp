#include "engine/store/open_store.h"

#include <csignal>
#include <cstdlib>

#include "engine/store/sqlite_store.h"
#include "engine/store/store_files.h"

namespace eng {

std::string default_store_path() {
  // A relative XDG_DATA_HOME is invalid and ignored, as for any XDG folder.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/parking/settings.db";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/parking/settings.db";
  return "parking-settings.db";
}

std::optional<std::string> settings_path_problem(const std::string& path) {
  if (auto kind = store_files::not_a_regular_file(path))
    return "--settings " + path + ": it is " + *kind + ", not a settings file";
  return std::nullopt;
}

std::unique_ptr<SettingsStore> open_settings_store(const std::optional<std::string>& path) {
  // A file-size limit (ulimit -f) would otherwise kill the game with SIGXFSZ
  // on a write past it; ignored, the write fails with EFBIG and the store
  // keeps the value in memory as for a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string where = path && !path->empty() ? *path : default_store_path();
  return SqliteStore::open(where);
}

}  // namespace eng
