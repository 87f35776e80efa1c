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
//   2. the world advances one step (actions such as vehicles run inside it)
//   3. nodes of dynamic bodies take the bodies' poses; velocities are mirrored
//   4. trigger stay: for each trigger (in registration order), once for each
//      body collider overlapping it, the trigger node's components get
//      on_trigger_stay(other)
//   5. collision begin: for each contact pair that first touched in this step
//      (ordered by registration), both sides' components get
//      on_collision_begin, with the velocities the bodies had before the step
//
// Ordering never depends on pointer values, so the same inputs and steps give
// the same results (replays rely on it).
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btActionInterface;

namespace eng {

struct BulletWorldSettings {
  vec3 gravity{0.0f, -9.81f, 0.0f};
  int solver_iterations = 10;
};

class BulletWorld final : public PhysicsWorld {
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
  int body_count() const override;
  int collider_count() const override;

  // --- for components built on Bullet (the vehicle)
  // The Bullet world is rebuilt each time it empties (every scene unload):
  // do not keep references to it, or to bodies, across a scene load.
  btDiscreteDynamicsWorld& bullet();
  // The Bullet body of a registered Rigidbody that has at least one collider;
  // null otherwise. Stable while the Rigidbody stays registered.
  btRigidBody* bullet_body(const Rigidbody& body) const;
  // Adds an action (a raycast vehicle) that lives with `body`: it is removed
  // from the world when the body is removed. Detach before destroying it.
  void attach_action(const Rigidbody& body, btActionInterface* action);
  void detach_action(btActionInterface* action);
  bool action_attached(const btActionInterface* action) const;

  std::uint64_t steps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
