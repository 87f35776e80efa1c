/*
 * Runs the level selection page: it enables level buttons from the stored unlock keys and passes a
 * choice on. on_start finds the audio source that Click later plays; on_enable refreshes the
 * buttons each time. SelectLevels stores the chosen level and then messages the menu object.
 */
#include "frontend/level_manager.h"

#include <string>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/store/settings_store.h"
#include "frontend/click_sound.h"
#include "state/keys.h"

namespace frontend {

namespace k = state::keys;

std::span<const eng::Operation> LevelManager::operations() const {
  // Static, because the returned span only points at the table.
  static const eng::Operation ops[] = {
      eng::op<&LevelManager::SelectLevels>("SelectLevels"),
      eng::op<&LevelManager::ButtonClick>("ButtonClick"),
  };
  return ops;
}

void LevelManager::on_start() { ClickSound = node().get<eng::AudioSource>(); }

void LevelManager::on_enable() {
  eng::SettingsStore& store = runtime().store();
  // Written before the reads below, so entry 0 of each vehicle is always unlocked.
  for (std::int32_t v = 0; v < k::kVehicleTypes; ++v) store.write(k::level_key(v, 0), 1);
  struct Grid {
    const char* field;
    std::vector<eng::Button*>* buttons;
    std::int32_t vehicle;
  };
  const Grid grids[] = {{"AutoLevels", &AutoLevels, 0}, {"JeepLevels", &JeepLevels, 1}, {"BusLevels", &BusLevels, 2}};
  for (const Grid& g : grids)
    for (std::size_t i = 0; i < g.buttons->size(); ++i) {
      eng::Button* b = (*g.buttons)[i];
      // An empty entry stops the refresh here: the later buttons keep their state.
      if (!b) return warn(*this, std::string("unlock refresh: ") + g.field + "[" + std::to_string(i) + "] is not set");
      b->interactable = k::yes(store.read(k::level_key(g.vehicle, static_cast<std::int32_t>(i))));
    }
}

bool LevelManager::Click(const char* op) { return click_if_sound_on(*this, ClickSound, op); }

void LevelManager::ButtonClick() { Click("ButtonClick"); }

void LevelManager::SelectLevels(std::int32_t level) {
  // Stops only when sound is on but there is no audio source; with sound off the choice goes
  // ahead.
  if (!Click("SelectLevels")) return;
  // Stored before the message, so its receiver can already read the new level.
  runtime().store().write(k::kLevelNumber, level);
  eng::Node* menu = runtime().find("MenuManager");
  if (!menu) return warn(*this, "SelectLevels: no object named \"MenuManager\"; the page does not change");
  runtime().send(*menu, "LevelsSelection", std::string(), eng::Receiver::Required);
}

}  // namespace frontend
