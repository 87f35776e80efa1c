/*
 * Maps the quality level to and from its stored number and passes a player's choice on to a
 * registered function. Choosing stores first and calls second, so the function already finds the
 * new value in the store.
 */
#include "state/graphics_quality.h"

#include "engine/core/runtime.h"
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

namespace {
struct QualityApplier {
  std::function<void(eng::QualityLevel)> apply;
};
}  // namespace

void choose_graphics_quality(eng::Runtime& rt, eng::QualityLevel level) {
  set_graphics_quality(rt.store(), level);
  // Nothing is registered at the start, and an empty function counts as none; the choice is then
  // only stored.
  if (auto& a = rt.game_state<QualityApplier>().apply) a(level);
}

void on_graphics_quality_chosen(eng::Runtime& rt, std::function<void(eng::QualityLevel)> apply) {
  rt.game_state<QualityApplier>().apply = std::move(apply);
}

}  // namespace state
