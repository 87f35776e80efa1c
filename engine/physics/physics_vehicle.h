#pragma once
// PhysicsVehicle: a raycast vehicle made by a physics world for one chassis
// body (PhysicsWorld::create_vehicle). Each wheel is a ray with a spring: the
// world casts it every step, pushes the chassis up by the spring and damper,
// and drives, brakes and steers the chassis by the wheel's friction with what
// the ray hit. The chassis' own colliders are never hit.
//
// Chassis space: +Y up, +Z forward, +X right; the wheels hang along -Y and
// turn about the X axis; a positive steering angle turns towards +X.
//
// Commands (engine force, brake, steering, grip) are held until changed and
// act in every following step. Readings are those of the last step.
//
// A vehicle lives with its chassis' registration: when the chassis body is
// removed from the world (disabled, destroyed, scene unloaded) or loses its
// last collider, the vehicle stops acting for good and valid() turns false;
// ask the world for a new one then. Destroying the vehicle takes it out of
// the world; it may outlive the world (it then only reads as invalid).
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct PhysicsWheelSettings {
  vec3 connection{0};  // where the spring is mounted, chassis space
  float radius = 0.35f;
  bool steered = false;
};

struct PhysicsVehicleSettings {
  float suspension_rest_length = 0.3f;  // metres
  float max_suspension_travel = 0.2f;  // metres
  float suspension_stiffness = 20.0f;
  float damping_compression = 2.0f;
  float damping_relaxation = 2.5f;
  float max_suspension_force = 6000.0f;  // newtons, per wheel
  float friction_slip = 1.5f;  // grip before a tyre slides
  float roll_influence = 0.1f;  // 0 keeps side forces from rolling the chassis
  std::vector<PhysicsWheelSettings> wheels;
};

class PhysicsVehicle {
 public:
  virtual ~PhysicsVehicle() = default;

  // Still acting on its chassis in the world (see above).
  virtual bool valid() const = 0;
  virtual int wheel_count() const = 0;

  // --- commands, per wheel (indices outside 0..wheel_count-1 are ignored)
  virtual void set_engine_force(int wheel, float newtons) = 0;
  virtual void set_brake(int wheel, float impulse) = 0;
  virtual void set_steering(int wheel, float radians) = 0;
  virtual void set_friction_slip(int wheel, float slip) = 0;

  // --- readings
  virtual float forward_speed() const = 0;  // chassis velocity along its +Z, m/s
  virtual float sideways_speed() const = 0;  // chassis velocity along its +X, m/s
  // The wheel's centre in chassis space: the mount moved down by the spring's length now.
  virtual vec3 wheel_hub(int wheel) const = 0;
  virtual float wheel_rotation(int wheel) const = 0;  // spin about the axle, radians
  virtual float wheel_grip(int wheel) const = 0;  // 1 full grip .. 0 sliding
};

}  // namespace eng
