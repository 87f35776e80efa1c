#pragma once
// `LevelManager`: the level grids of the menu, one array of level buttons per
// vehicle type. Each time it is enabled it makes every button pressable only
// when the stored key of its level (prefix + index) holds exactly 1, after
// re-opening the first level of every vehicle type. A level button stores its
// index under "Level Number" and sends "LevelsSelection" to "MenuManager".
#include <cstdint>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace frontend {

class LevelManager : public eng::Component {
 public:
  std::vector<eng::Button*> AutoLevels;
  std::vector<eng::Button*> JeepLevels;
  std::vector<eng::Button*> BusLevels;

  void on_start() override;  // takes the click source
  void on_enable() override;  // unlock refresh

  void SelectLevels(std::int32_t level);
  void ButtonClick();

  std::span<const eng::Operation> operations() const override;

  eng::AudioSource* click_source() const { return ClickSound; }

 private:
  bool Click(const char* op);
  eng::AudioSource* ClickSound = nullptr;
};

}  // namespace frontend
