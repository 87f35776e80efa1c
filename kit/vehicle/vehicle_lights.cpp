/*
 * Turns the state of the nearest Vehicle into lamp colours each frame, with every lamp off when
 * there is no vehicle or its engine is stopped.
 */
#include "kit/vehicle/vehicle_lights.h"

#include "engine/core/node.h"
#include "kit/vehicle/vehicle.h"

namespace kit {

void VehicleLights::on_start() {
  if (!vehicle) vehicle = node().get_in_parents<Vehicle>();
  // Sets the lamps at once, so they don't show their authored look until the first update.
  on_update();
}

bool VehicleLights::running() const { return vehicle && vehicle->engine_running(); }

bool VehicleLights::reversing() const { return running() && vehicle->gear() < 0; }

bool VehicleLights::braking() const {
  if (!running()) return false;
  const DriverInput& in = vehicle->last_input();
  // In reverse the brake pedal drives and the accelerator brakes.
  const float pedal = vehicle->gear() < 0 ? in.throttle : in.brake;
  return pedal > 0.0f || in.handbrake;
}

void VehicleLights::on_update() {
  const bool on = running();
  show(head, on);
  show(tail, on);
  show(brake, braking());
  show(reverse, reversing());
}

void VehicleLights::show(const Lamp& lamp, bool on) {
  // A lamp left without a material is skipped, so a vehicle need not have all four.
  if (!lamp.material) return;
  lamp.material->color = on ? lamp.on : lamp.off;
  lamp.material->unlit = on;
}

}  // namespace kit
