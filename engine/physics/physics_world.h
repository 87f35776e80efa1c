#pragma once
// PhysicsWorld: the contract of a physics backend. The runtime calls step()
// once per fixed step of game time (see runtime.h). Rigidbody and Collider
// components register themselves here while they are enabled in a live
// scene; a runtime without a world simply has no physics (the components
// then keep their settings and do nothing).
//
// A world never calls component or game code. Its step records what
// happened (trigger stays, collision begins: physics_events.h) and the
// runtime, right after the step, delivers those records to the components.
//
// Backends: BulletWorld (bullet_world.h) and NullWorld (null_world.h: keeps
// registrations, simulates nothing, has no vehicles). "No physics" is also a
// null world pointer in eng::Services.
#include <memory>
#include <span>

#include "engine/physics/physics_events.h"
#include "engine/physics/physics_vehicle.h"

namespace eng {

class Rigidbody;
class Collider;
class PointJoint;

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;

  // One fixed step of `dt` seconds of game time, in this order: bodies take
  // the transforms code gave their nodes since the last step; the world
  // advances; nodes take the bodies' new transforms; the step's trigger
  // stays and collision begins are recorded (and replace the last step's).
  virtual void step(float dt) = 0;

  // --- registration (called by the components' enable and disable handlers)
  virtual void add_body(Rigidbody& body) = 0;
  virtual void remove_body(Rigidbody& body) = 0;
  virtual void add_collider(Collider& collider) = 0;
  virtual void remove_collider(Collider& collider) = 0;
  // A joint takes effect once its node's body simulates; removing the body
  // first leaves the joint registered but idle until the body returns.
  virtual void add_joint(PointJoint& joint) = 0;
  virtual void remove_joint(PointJoint& joint) = 0;

  // Number of bodies and colliders registered now (for tests and diagnostics).
  virtual int body_count() const = 0;
  virtual int collider_count() const = 0;
  virtual int joint_count() const = 0;

  // --- the events of the last step (transient: valid until the next step)
  // Trigger stays: for each trigger in registration order, each body collider
  // overlapping it, in registration order.
  virtual std::span<const TriggerStayEvent> trigger_stays() const = 0;
  // Collision begins, in the order of the pairs' registration.
  virtual std::span<const CollisionBeginEvent> collision_begins() const = 0;
  // The contact points the begins refer to (CollisionBeginEvent::first_contact).
  virtual std::span<const ContactPointEvent> begin_contacts() const = 0;

  // --- resolving the ids events carry; null once unregistered
  virtual Rigidbody* body(PhysicsId id) const = 0;
  virtual Collider* collider(PhysicsId id) const = 0;
  // The id of a body the world simulates; 0 for one unregistered or not yet
  // taken in (registered since the last step).
  virtual PhysicsId body_id(const Rigidbody& body) const = 0;

  // --- vehicles
  // False for a backend without vehicles (create_vehicle always gives null).
  virtual bool supports_vehicles() const = 0;
  // A raycast vehicle on `chassis`; null when the world has no vehicles, or
  // the chassis is not a registered body with at least one collider (yet).
  virtual std::unique_ptr<PhysicsVehicle> create_vehicle(Rigidbody& chassis,
                                                         const PhysicsVehicleSettings& settings) = 0;
};

}  // namespace eng
