#include "state/graphics_quality.h"

#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace state {

eng::QualityLevel graphics_quality(eng::SettingsStore& store) {
  switch (store.read(keys::kGraphicsQuality)) {
    case 1: return eng::QualityLevel::Low;
    case 2: return eng::QualityLevel::Medium;
    case 3: return eng::QualityLevel::High;
    default: return kDefaultQuality;
  }
}

void set_graphics_quality(eng::SettingsStore& store, eng::QualityLevel level) {
  const int v = level == eng::QualityLevel::Low ? 1 : level == eng::QualityLevel::Medium ? 2 : 3;
  store.write(keys::kGraphicsQuality, v);
}

}  // namespace state
