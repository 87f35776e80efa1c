#include "kit/vehicle/vehicle_settings.h"

#include <algorithm>

namespace kit {

float VehicleSettings::max_suspension_force() const {
  const float per_wheel = mass * 9.81f / static_cast<float>(std::max<std::size_t>(wheels.size(), 1));
  return per_wheel * 6.0f;
}

float torque_at(const VehicleSettings& s, float rpm) {
  const auto& c = s.torque_curve;
  if (c.empty()) return 0;
  if (rpm <= c.front().rpm) return c.front().torque;
  for (std::size_t i = 1; i < c.size(); ++i)
    if (rpm <= c[i].rpm) {
      const float t = (rpm - c[i - 1].rpm) / std::max(c[i].rpm - c[i - 1].rpm, 1.0f);
      return c[i - 1].torque + (c[i].torque - c[i - 1].torque) * t;
    }
  return c.back().torque;
}

VehicleSettings auto_rickshaw_settings() {
  VehicleSettings s;
  s.name = "auto-rickshaw";
  s.mass = 380.0f;
  s.body_size = {1.3f, 1.5f, 2.6f};
  s.body_center = {0.0f, 0.95f, 0.05f};
  // One steered wheel in front, two driven wheels behind.
  s.wheels = {
      {{0.0f, 0.0f, 1.05f}, 0.24f, 0.14f, true, false, false},
      {{-0.58f, 0.0f, -0.75f}, 0.24f, 0.16f, false, true, true},
      {{0.58f, 0.0f, -0.75f}, 0.24f, 0.16f, false, true, true},
  };
  s.suspension_rest_length = 0.26f;
  s.suspension_stiffness = 24.0f;
  s.roll_influence = 0.05f;
  s.torque_curve = {{1000, 14}, {3000, 20}, {5000, 19}, {6000, 15}};
  s.idle_rpm = 1000.0f;
  s.redline_rpm = 6000.0f;
  s.shift_up_rpm = 5200.0f;
  s.shift_down_rpm = 2400.0f;
  s.gear_ratios = {3.0f, 1.9f, 1.3f, 1.0f};
  s.reverse_ratio = 3.0f;
  s.final_drive = 7.0f;
  s.max_speed = 15.0f;
  s.max_reverse_speed = 4.0f;
  s.brake_deceleration = 6.5f;
  s.max_steer_degrees = 40.0f;
  s.high_speed_steer_degrees = 10.0f;
  s.steer_fade_speed = 14.0f;
  s.boost_factor = 1.35f;
  return s;
}

VehicleSettings jeep_settings() {
  VehicleSettings s;
  s.name = "jeep";
  s.mass = 1500.0f;
  s.body_size = {1.8f, 1.3f, 3.9f};
  s.body_center = {0.0f, 0.9f, 0.0f};
  s.wheels = {
      {{-0.85f, 0.0f, 1.3f}, 0.38f, 0.28f, true, true, false},
      {{0.85f, 0.0f, 1.3f}, 0.38f, 0.28f, true, true, false},
      {{-0.85f, 0.0f, -1.3f}, 0.38f, 0.28f, false, true, true},
      {{0.85f, 0.0f, -1.3f}, 0.38f, 0.28f, false, true, true},
  };
  s.torque_curve = {{800, 170}, {2200, 250}, {4200, 260}, {5800, 200}};
  s.idle_rpm = 800.0f;
  s.redline_rpm = 5800.0f;
  s.shift_up_rpm = 5000.0f;
  s.shift_down_rpm = 2000.0f;
  s.gear_ratios = {3.5f, 2.1f, 1.4f, 1.0f, 0.8f};
  s.final_drive = 3.9f;
  s.max_speed = 38.0f;
  return s;
}

VehicleSettings bus_settings() {
  VehicleSettings s;
  s.name = "bus";
  s.mass = 9000.0f;
  s.body_size = {2.5f, 2.8f, 10.0f};
  s.body_center = {0.0f, 1.7f, 0.0f};
  s.wheels = {
      {{-1.05f, 0.0f, 3.6f}, 0.5f, 0.3f, true, false, false},
      {{1.05f, 0.0f, 3.6f}, 0.5f, 0.3f, true, false, false},
      {{-1.05f, 0.0f, -2.6f}, 0.5f, 0.4f, false, true, true},
      {{1.05f, 0.0f, -2.6f}, 0.5f, 0.4f, false, true, true},
  };
  s.suspension_rest_length = 0.35f;
  s.suspension_stiffness = 18.0f;
  s.roll_influence = 0.04f;
  s.torque_curve = {{600, 700}, {1400, 1000}, {2000, 950}, {2600, 700}};
  s.idle_rpm = 600.0f;
  s.redline_rpm = 2600.0f;
  s.shift_up_rpm = 2200.0f;
  s.shift_down_rpm = 1000.0f;
  s.gear_ratios = {4.5f, 2.6f, 1.6f, 1.0f};
  s.reverse_ratio = 4.5f;
  s.final_drive = 5.0f;
  s.shift_time = 0.4f;
  s.max_speed = 20.0f;
  s.max_reverse_speed = 4.0f;
  s.brake_deceleration = 6.0f;
  s.max_steer_degrees = 30.0f;  // with the long wheelbase: a wide turning circle
  s.high_speed_steer_degrees = 6.0f;
  s.steer_fade_speed = 18.0f;
  s.steer_rate_degrees = 90.0f;
  s.boost_factor = 1.2f;
  return s;
}

VehicleSettings settings_for_type(int type) {
  switch (type) {
    case 0:
      return auto_rickshaw_settings();
    case 2:
      return bus_settings();
    default:
      return jeep_settings();
  }
}

}  // namespace kit
