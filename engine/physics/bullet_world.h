#pragma once
// BulletWorld: the physics backend on Bullet 3 (btDiscreteDynamicsWorld).
//
// One Bullet substep per engine fixed step (stepSimulation(dt, 1, dt)): the
// runtime owns the accumulator, so a time scale of 0 runs no step at all.
//
// Each step, in order:
//   1. bodies whose node code moved since the last step are teleported there
//      (dynamic bodies keep their velocity); kinematic bodies and static
//      colliders follow their nodes; written velocities, forces and settings
//      reach the bodies
//      joints take their anchors' current positions
//   2. the world advances one step (vehicles act inside it)
//   3. nodes of dynamic bodies take the bodies' poses; velocities are mirrored
//   4. trigger stays are recorded: for each trigger (in registration order),
//      one event for each body collider overlapping it
//   5. collision begins are recorded: each contact pair that first touched in
//      this step (ordered by registration), with its points and the
//      velocities the bodies had before the step
// The runtime delivers the recorded events to the components; this class
// never calls component code.
//
// Ordering never depends on pointer values, so the same inputs and steps give
// the same results (replays rely on it).
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace eng {

class BulletVehicle;

struct BulletWorldSettings {
  vec3 gravity{0.0f, -9.81f, 0.0f};
  int solver_iterations = 10;
};

class BulletWorld : public PhysicsWorld {
 public:
  explicit BulletWorld(const BulletWorldSettings& settings = {});
  ~BulletWorld() override;
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // --- the contract
  void step(float dt) override;
  void add_body(Rigidbody& body) override;
  void remove_body(Rigidbody& body) override;
  void add_collider(Collider& collider) override;
  void remove_collider(Collider& collider) override;
  void add_joint(PointJoint& joint) override;
  void remove_joint(PointJoint& joint) override;
  int body_count() const override;
  int collider_count() const override;
  int joint_count() const override;

  std::span<const TriggerStayEvent> trigger_stays() const override;
  std::span<const CollisionBeginEvent> collision_begins() const override;
  std::span<const ContactPointEvent> begin_contacts() const override;
  Rigidbody* body(PhysicsId id) const override;
  Collider* collider(PhysicsId id) const override;
  PhysicsId body_id(const Rigidbody& body) const override;
  bool supports_vehicles() const override { return true; }
  std::unique_ptr<PhysicsVehicle> create_vehicle(Rigidbody& chassis, const PhysicsVehicleSettings& settings) override;

  std::uint64_t steps() const;

 private:
  friend class BulletVehicle;
  bool vehicle_acting(const BulletVehicle& v);  // takes in pending registrations first
  void release_vehicle(BulletVehicle& v);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
