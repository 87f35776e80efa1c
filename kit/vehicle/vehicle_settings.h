#pragma once
// VehicleSettings: the tuning of one vehicle type, a plain struct with
// defaults that the game's data fills where a type differs (the game keeps
// its tunings in content/vehicle_tunings.json). Scene builders
// also read the chassis size and wheel layout from it, so the shape, the
// wheels and the driving model of a vehicle always agree.
//
// Units: metres, kilograms, seconds, newton metres, revolutions per minute.
// The vehicle node's origin is the centre of mass and the wheels' suspension
// mounting height; +Z is forward, +Y up, +X right.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace kit {

struct WheelSettings {
  eng::vec3 position{0};  // suspension mount, in the vehicle node's space
  float radius = 0.35f;
  float width = 0.25f;
  bool steered = false;
  bool driven = false;
  bool handbrake = false;  // the handbrake acts on this wheel
};

struct TorquePoint {
  float rpm = 0;
  float torque = 0;  // at the crankshaft
};

struct VehicleSettings {
  std::string name = "vehicle";
  float mass = 1200.0f;
  eng::vec3 body_size{1.8f, 1.2f, 4.0f};  // chassis box, full size
  eng::vec3 body_center{0.0f, 0.85f, 0.0f};  // chassis box centre above the origin
  std::vector<WheelSettings> wheels;

  // --- suspension and tyres
  float suspension_rest_length = 0.30f;
  float suspension_stiffness = 20.0f;  // per unit of mass
  float damping_compression = 4.4f;  // per unit of mass, while the spring compresses
  float damping_relaxation = 2.3f;  // per unit of mass, while it extends
  float max_suspension_travel = 0.25f;
  float friction_slip = 2.2f;  // tyre grip
  float handbrake_friction_slip = 0.9f;  // grip of handbrake wheels while it is held
  float roll_influence = 0.08f;  // below 1 keeps the body from rolling over in turns

  // --- engine and gearbox
  std::vector<TorquePoint> torque_curve{{800, 120}, {2500, 180}, {4500, 200}, {6500, 150}};
  float idle_rpm = 800.0f;
  float redline_rpm = 6500.0f;
  float shift_up_rpm = 5500.0f;
  float shift_down_rpm = 2200.0f;
  std::vector<float> gear_ratios{3.4f, 2.1f, 1.4f, 1.0f, 0.8f};
  float reverse_ratio = 3.2f;
  float final_drive = 3.9f;
  float shift_time = 0.25f;  // no drive while a gear changes
  float max_speed = 40.0f;  // m/s; the engine stops pulling above it
  float max_reverse_speed = 6.0f;

  // --- brakes (as decelerations the brakes can give the whole vehicle)
  float brake_deceleration = 8.0f;
  float handbrake_deceleration = 5.0f;

  // --- what slows a vehicle whose engine does not pull
  // Tyres: a share of the weight, against the motion, at every speed.
  float rolling_resistance = 0.02f;
  // Air: the force grows with the square of the speed (newtons per (m/s)^2,
  // half the air's density times the drag area).
  float air_drag = 0.9f;
  // The engine dragged round by the wheels while the accelerator is up, in
  // gear (not while a gear changes): this torque at the redline, falling in
  // proportion with the revs down to idle, through the gearing to the driven
  // wheels, so it grows in the lower gears.
  float engine_braking_torque = 50.0f;

  // --- steering
  float max_steer_degrees = 35.0f;  // at standstill
  float high_speed_steer_degrees = 8.0f;  // at and above steer_fade_speed
  float steer_fade_speed = 25.0f;  // m/s
  float steer_rate_degrees = 140.0f;  // how fast the wheels turn, per second
  float tilt_sensitivity = 1.6f;  // handset tilt (x) to full steering

  // --- boost: torque factor while boost is held (1 = none), and its reserve
  float boost_factor = 1.5f;
  float boost_seconds = 4.0f;  // full reserve
  float boost_recharge = 0.25f;  // seconds of reserve regained per second

  // Maximum suspension force per wheel, scaled with the mass so heavy vehicles
  // are not capped below their own weight.
  float max_suspension_force() const;
};

// Engine torque at `rpm`, linear between the curve's points and flat beyond its ends.
float torque_at(const VehicleSettings& s, float rpm);

}  // namespace kit
