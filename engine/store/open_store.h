#pragma once
// Opens the settings store the game runs with.
#include <memory>
#include <optional>
#include <string>

#include "engine/store/settings_store.h"

namespace eng {

// The default path of the store: $XDG_DATA_HOME/parking/settings.db (when
// XDG_DATA_HOME is an absolute path), or ~/.local/share/parking/settings.db.
std::string default_store_path();

// The error for a --settings path that names something other than a
// regular file (a device, a FIFO, a folder), or nullopt.
std::optional<std::string> settings_path_problem(const std::string& path);

// Opens the store at `path` (the default path when empty). Never fails: a
// damaged store is reported and replaced, one out of reach is reported and
// the session runs in memory (see sqlite_store.h). Sets SIGXFSZ to be
// ignored, so a file-size limit fails a write instead of killing the game.
std::unique_ptr<SettingsStore> open_settings_store(const std::optional<std::string>& path);

}  // namespace eng
