#pragma once
// DriveChooser: the stand-in menu page until the front end exists. It lets a
// player pick a vehicle type, an unlocked level and a mode, then starts the
// drive, writing the same stored choices and flag the real menu writes
// ("Vehicle", "Level Number", the mode flag).
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace scenes {

class DriveChooser : public eng::Component {
 public:
  static constexpr std::int32_t kLevels = 15;

  eng::Text* VehicleText = nullptr;
  eng::Text* LevelText = nullptr;
  eng::Text* CashText = nullptr;

  void on_create() override;
  void on_update() override;

  void ChooseVehicle(std::int32_t vehicle);
  void NextLevel();
  void PreviousLevel();
  void Drive(std::string mode);
  void Quit();

  std::span<const eng::Operation> operations() const override;

 private:
  void show();
  bool unlocked(std::int32_t level) const;
};

}  // namespace scenes
