#pragma once
// The window's size, position and full-screen state, remembered between
// runs ("Window Width", "Window Height", "Window X", "Window Y", "Window
// Fullscreen"). Read back validated: a value no window could have is
// ignored with a warning and the default window used.
#include <optional>
#include <string>

#include "engine/platform/window.h"

namespace eng {
class SettingsStore;
}

namespace state {

inline constexpr int kMinWindowSide = 320;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kMaxWindowCoordinate = 1 << 16;  // screen coordinates beyond any desktop

// The stored geometry; nullopt when none was stored, or (with `warning` set)
// when the stored one is corrupt.
std::optional<eng::WindowGeometry> stored_window_geometry(eng::SettingsStore& store, std::string* warning);
void store_window_geometry(eng::SettingsStore& store, const eng::WindowGeometry& g);

}  // namespace state
