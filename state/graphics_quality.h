#pragma once
// The stored graphics quality ("Graphics Quality": 1 low, 2 medium, 3 high;
// never chosen, or anything else, reads as the default, medium). The settings
// page and the command line's --quality set it; the window applies it with
// eng::render_quality().
#include <functional>

#include "engine/render/gl_renderer.h"

namespace eng {
class Runtime;
class SettingsStore;
}  // namespace eng

namespace state {

inline constexpr eng::QualityLevel kDefaultQuality = eng::QualityLevel::Medium;

eng::QualityLevel graphics_quality(eng::SettingsStore& store);
void set_graphics_quality(eng::SettingsStore& store, eng::QualityLevel level);

// The player's choice from the settings page: stored, then handed at once to
// whatever draws this game (the window registers itself; headless, nothing).
void choose_graphics_quality(eng::Runtime& rt, eng::QualityLevel level);
// Who applies a chosen quality; an empty function unregisters.
void on_graphics_quality_chosen(eng::Runtime& rt, std::function<void(eng::QualityLevel)> apply);

}  // namespace state
