/*
 * Reads the window's geometry from five stored numbers and writes it back. Reading refuses the
 * whole set when one number is out of range, while writing clamps each number to the same limits,
 * so what is written here passes the check when read.
 */
#include "state/window_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace state {

std::optional<eng::WindowGeometry> stored_window_geometry(eng::SettingsStore& store, std::string* warning) {
  namespace k = keys;
  const std::int32_t w = store.read(k::kWindowWidth), h = store.read(k::kWindowHeight);
  const std::int32_t x = store.read(k::kWindowX), y = store.read(k::kWindowY);
  const std::int32_t fs = store.read(k::kWindowFullscreen);
  // Tested before the side check, which would otherwise refuse the zeros of a first run with a
  // warning.
  if (w == 0 && h == 0 && x == 0 && y == 0 && fs == 0) return std::nullopt;  // never stored
  auto side_ok = [](std::int32_t v) { return v >= kMinWindowSide && v <= kMaxWindowSide; };
  // Widened first because the absolute value of the smallest 32-bit integer does not fit in 32
  // bits.
  auto coordinate_ok = [](std::int32_t v) { return std::abs(static_cast<long long>(v)) <= kMaxWindowCoordinate; };
  if (!side_ok(w) || !side_ok(h) || !coordinate_ok(x) || !coordinate_ok(y) || (fs != 0 && fs != 1)) {
    if (warning)
      *warning = "the stored window (size " + std::to_string(w) + " x " + std::to_string(h) + ", position " +
                 std::to_string(x) + ", " + std::to_string(y) + ", full screen " + std::to_string(fs) +
                 ") is not a window; the default window is used";
    return std::nullopt;
  }
  return eng::WindowGeometry{x, y, w, h, fs == 1};
}

void store_window_geometry(eng::SettingsStore& store, const eng::WindowGeometry& g) {
  namespace k = keys;
  // A width of 100 is stored as 320 and, further down, a y of -70000 as -65536.
  store.write(k::kWindowWidth, std::clamp(g.width, kMinWindowSide, kMaxWindowSide));
  store.write(k::kWindowHeight, std::clamp(g.height, kMinWindowSide, kMaxWindowSide));
  store.write(k::kWindowX, std::clamp(g.x, -kMaxWindowCoordinate, kMaxWindowCoordinate));
  store.write(k::kWindowY, std::clamp(g.y, -kMaxWindowCoordinate, kMaxWindowCoordinate));
  store.write(k::kWindowFullscreen, g.fullscreen ? 1 : 0);
}

}  // namespace state
