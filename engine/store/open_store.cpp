#include "engine/store/open_store.h"

#include <cstdlib>

#include "engine/store/sqlite_store.h"

namespace eng {

std::string default_store_path() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/parking/settings.db";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/parking/settings.db";
  return "parking-settings.db";
}

std::unique_ptr<SettingsStore> open_settings_store(const std::optional<std::string>& path) {
  const std::string where = path && !path->empty() ? *path : default_store_path();
  return SqliteStore::open(where);
}

}  // namespace eng
