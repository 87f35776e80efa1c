#pragma once
// NullWorld: a physics backend that simulates nothing. Bodies, colliders and
// joints register and unregister as with any world (the counts and id lookups work),
// but step() moves nothing and records no events, and there are no vehicles:
// create_vehicle always gives null. For headless tools and tests that want
// the registration bookkeeping without a simulation.
#include <cstdint>
#include <map>

#include "engine/physics/physics_world.h"

namespace eng {

class NullWorld final : public PhysicsWorld {
 public:
  NullWorld() = default;
  NullWorld(const NullWorld&) = delete;
  NullWorld& operator=(const NullWorld&) = delete;

  void step(float dt) override;
  void add_body(Rigidbody& body) override;
  void remove_body(Rigidbody& body) override;
  void add_collider(Collider& collider) override;
  void remove_collider(Collider& collider) override;
  int body_count() const override { return static_cast<int>(bodies_.size()); }
  int collider_count() const override { return static_cast<int>(colliders_.size()); }
  // A joint is kept registered and holds nothing.
  void add_joint(PointJoint& joint) override;
  void remove_joint(PointJoint& joint) override;
  int joint_count() const override { return static_cast<int>(joints_.size()); }

  std::span<const TriggerStayEvent> trigger_stays() const override { return {}; }
  std::span<const CollisionBeginEvent> collision_begins() const override { return {}; }
  std::span<const ContactPointEvent> begin_contacts() const override { return {}; }
  Rigidbody* body(PhysicsId id) const override;
  Collider* collider(PhysicsId id) const override;
  PhysicsId body_id(const Rigidbody& body) const override;

  bool supports_vehicles() const override { return false; }
  std::unique_ptr<PhysicsVehicle> create_vehicle(Rigidbody& chassis, const PhysicsVehicleSettings& settings) override;

  std::uint64_t steps() const { return steps_; }  // step() calls received

 private:
  PhysicsId next_id_ = 1;
  std::uint64_t steps_ = 0;
  std::map<PhysicsId, Rigidbody*> bodies_;
  std::map<PhysicsId, Collider*> colliders_;
  std::map<PhysicsId, PointJoint*> joints_;
};

}  // namespace eng
