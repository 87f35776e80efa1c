#pragma once
// VehicleLights: a vehicle's lamps follow what its driver does. While the
// engine runs the head and tail lamps are on; the brake lamps light while
// the vehicle brakes (the brake pedal going forward, the accelerator while
// reversing, or the handbrake) and the reversing lamps while it is in
// reverse. A lamp that is on glows (drawn unlit, in its bright colour); one
// that is off is a lens in the light of the scene, in its dark colour.
//
// It sits on the vehicle node (or below it) and reads the nearest Vehicle
// on its node or above; the lamps are materials of the vehicle's own
// renderers (each vehicle needs its own materials).
#include "engine/core/component.h"
#include "engine/render/model.h"

namespace kit {

class Vehicle;

class VehicleLights : public eng::Component {
 public:
  struct Lamp {
    eng::Material* material = nullptr;
    eng::vec4 off{0.3f, 0.3f, 0.3f, 1.0f};
    eng::vec4 on{1.0f};
  };
  Lamp head, tail, brake, reverse;
  Vehicle* vehicle = nullptr;  // found at start when left unset

  bool braking() const;
  bool reversing() const;
  bool running() const;

  void on_start() override;
  void on_update() override;

 private:
  static void show(const Lamp& lamp, bool on);
};

}  // namespace kit
