#pragma once
// The game's vehicle tunings (content/vehicle_tunings.json), for tests that
// drive a vehicle of a given type outside the driving scene.
#include "kit/vehicle/vehicle_settings.h"
#include "scenes/gameplay_content.h"

namespace test_tunings {

// By vehicle type index: 0 auto-rickshaw, 1 jeep, 2 bus.
inline const kit::VehicleSettings& of(int type) {
  return scenes::content::game_content().vehicles.at(static_cast<std::size_t>(type)).tuning;
}
inline const kit::VehicleSettings& jeep() { return of(1); }

}  // namespace test_tunings
