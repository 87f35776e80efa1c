#pragma once
// PhysicsWorld: the contract of a physics backend. The runtime calls step()
// once per fixed step of game time (see runtime.h). Rigidbody and Collider
// components register themselves here while they are enabled in a live
// scene; a runtime without a world simply has no physics (the components
// then keep their settings and do nothing).
//
// Backends: BulletWorld (bullet_world.h). "No physics" is a null world
// pointer in eng::Services.
namespace eng {

class Rigidbody;
class Collider;

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;

  // One fixed step of `dt` seconds of game time, in this order: bodies take
  // the transforms code gave their nodes since the last step; the world
  // advances; nodes take the bodies' new transforms; trigger-stay and
  // collision-begin handlers run.
  virtual void step(float dt) = 0;

  // --- registration (called by the components' enable and disable handlers)
  virtual void add_body(Rigidbody& body) = 0;
  virtual void remove_body(Rigidbody& body) = 0;
  virtual void add_collider(Collider& collider) = 0;
  virtual void remove_collider(Collider& collider) = 0;

  // Number of bodies and colliders registered now (for tests and diagnostics).
  virtual int body_count() const = 0;
  virtual int collider_count() const = 0;
};

}  // namespace eng
