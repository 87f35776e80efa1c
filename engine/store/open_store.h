#pragma once
// Opens the settings store the game runs with.
#include <memory>
#include <optional>
#include <string>

#include "engine/store/settings_store.h"

namespace eng {

// The default path of the store: $XDG_DATA_HOME/parking/settings.db, or
// ~/.local/share/parking/settings.db.
std::string default_store_path();

// Opens the store at `path` (the default path when empty). Never fails: a
// damaged or unreadable store is reported and replaced (see sqlite_store.h).
std::unique_ptr<SettingsStore> open_settings_store(const std::optional<std::string>& path);

}  // namespace eng
