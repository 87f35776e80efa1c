#pragma once
// The stored graphics quality ("Graphics Quality": 1 low, 2 medium, 3 high;
// never chosen, or anything else, reads as the default, medium). The settings
// page and the command line's --quality set it; the window applies it with
// eng::render_quality().
#include "engine/render/gl_renderer.h"

namespace eng {
class SettingsStore;
}

namespace state {

inline constexpr eng::QualityLevel kDefaultQuality = eng::QualityLevel::Medium;

eng::QualityLevel graphics_quality(eng::SettingsStore& store);
void set_graphics_quality(eng::SettingsStore& store, eng::QualityLevel level);

}  // namespace state
