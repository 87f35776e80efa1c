#pragma once
// BulletVehicle: the PhysicsVehicle of BulletWorld, on Bullet's
// btRaycastVehicle. Made only by BulletWorld::create_vehicle; internal to the
// backend (game code sees physics_vehicle.h).
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "engine/physics/physics_vehicle.h"

namespace eng {

class BulletWorld;

// Wheel rays that ignore the vehicle's own chassis. Static
// colliders are not Bullet rigid bodies, so a hit on one reports a fixed
// stand-in body, which is what the raycast vehicle's friction needs.
class ChassisRaycaster final : public btVehicleRaycaster {
 public:
  ChassisRaycaster(btDynamicsWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* self_;
  btRigidBody ground_{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr)};
};

class BulletVehicle final : public PhysicsVehicle {
 public:
  BulletVehicle(BulletWorld& world,
                std::uint64_t body_id,
                btDynamicsWorld& dynamics,
                btRigidBody& chassis,
                const PhysicsVehicleSettings& settings);
  ~BulletVehicle() override;
  BulletVehicle(const BulletVehicle&) = delete;
  BulletVehicle& operator=(const BulletVehicle&) = delete;

  bool valid() const override;
  int wheel_count() const override { return vehicle_.getNumWheels(); }
  void set_engine_force(int wheel, float newtons) override;
  void set_brake(int wheel, float impulse) override;
  void set_steering(int wheel, float radians) override;
  void set_friction_slip(int wheel, float slip) override;
  float forward_speed() const override;
  float sideways_speed() const override;
  vec3 wheel_hub(int wheel) const override;
  float wheel_rotation(int wheel) const override;
  float wheel_grip(int wheel) const override;

  // --- the world's side
  std::uint64_t body_id() const { return body_id_; }  // 0 once detached
  btActionInterface* action() { return &vehicle_; }
  void detached();  // the chassis left the world: the vehicle never acts again
  void orphaned();  // the world is going

 private:
  bool has(int wheel) const { return wheel >= 0 && wheel < vehicle_.getNumWheels(); }

  BulletWorld* world_;
  std::uint64_t body_id_;
  btRigidBody* chassis_;
  ChassisRaycaster raycaster_;
  btRaycastVehicle vehicle_;
};

}  // namespace eng
