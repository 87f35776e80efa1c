#pragma once
// `CarController`: the switch between the two steering modes of the player
// vehicle (tilting the handset or on-screen buttons). It shows the mode on a
// pair of toggles, stores it under "Tilt" / "Btn_controls" and writes the two
// steering settings of the vehicle component.
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace kit {
class Vehicle;
}

namespace driving {

class CarController : public eng::Component {
 public:
  eng::Toggle* btnTilt = nullptr;
  eng::Toggle* btncntrl = nullptr;
  kit::Vehicle* CarControllerScript = nullptr;
  eng::AudioSource* ClickSound = nullptr;

  void on_start() override;

  void tilt();
  void ButtonCarCtrl();
  void ButtonClick();

 private:
  // Writes the two steering settings of the mode on the vehicle.
  void ApplyMode(bool tilt_mode);

 public:
  std::span<const eng::Operation> operations() const override;
};

}  // namespace driving
