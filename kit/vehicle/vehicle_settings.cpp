/*
 * Derives the suspension force cap and reads engine torque off the curve, whose points must be in
 * rising rpm order.
 */
#include "kit/vehicle/vehicle_settings.h"

#include <algorithm>

namespace kit {

float VehicleSettings::max_suspension_force() const {
  // Counts at least one wheel to avoid dividing by zero. 1200 kg on four wheels is 2943 N each,
  // capped at 17658 N.
  const float per_wheel = mass * 9.81f / static_cast<float>(std::max<std::size_t>(wheels.size(), 1));
  return per_wheel * 6.0f;
}

float torque_at(const VehicleSettings& s, float rpm) {
  const auto& c = s.torque_curve;
  if (c.empty()) return 0;
  if (rpm <= c.front().rpm) return c.front().torque;
  for (std::size_t i = 1; i < c.size(); ++i)
    if (rpm <= c[i].rpm) {
      // With the default curve, 1650 rpm lies halfway between 800 and 2500, giving 150. The floor
      // of 1 avoids dividing by zero when two points share an rpm.
      const float t = (rpm - c[i - 1].rpm) / std::max(c[i].rpm - c[i - 1].rpm, 1.0f);
      return c[i - 1].torque + (c[i].torque - c[i - 1].torque) * t;
    }
  return c.back().torque;
}

}  // namespace kit
