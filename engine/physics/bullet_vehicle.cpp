/*
 * Drives a chassis body as a Bullet raycast vehicle, in which each wheel is a ray rather than a
 * body. Setters store forces, steering and friction per wheel for the physics step to use; a wheel
 * index out of range is ignored or yields a neutral value. World and vehicle are linked both ways:
 * the destructor releases the vehicle from the world, while detached and orphaned clear the
 * pointers that would otherwise dangle.
 */
#include "engine/physics/bullet_vehicle.h"

#include "engine/physics/bullet_world.h"

namespace eng {

namespace {

btVector3 bt(const vec3& v) { return btVector3(v.x, v.y, v.z); }

btRaycastVehicle::btVehicleTuning tuning_of(const PhysicsVehicleSettings& s) {
  btRaycastVehicle::btVehicleTuning t;
  t.m_suspensionStiffness = s.suspension_stiffness;
  t.m_suspensionCompression = s.damping_compression;
  t.m_suspensionDamping = s.damping_relaxation;
  // Bullet takes the travel in centimetres, so a setting of 0.3 becomes 30.
  t.m_maxSuspensionTravelCm = s.max_suspension_travel * 100.0f;
  t.m_frictionSlip = s.friction_slip;
  t.m_maxSuspensionForce = s.max_suspension_force;
  return t;
}

}  // namespace

void* ChassisRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
        : ClosestRayResultCallback(a, b), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // Without this a wheel's ray could hit the chassis it belongs to and take it for ground.
      if (proxy->m_clientObject == self) return false;
      return ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  Callback cb(from, to, self_);
  world_.rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.m_collisionObject->hasContactResponse()) return nullptr;
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
  if (body) return const_cast<btRigidBody*>(body);
  // Bullet reads null as no ground, so a hit on something other than a rigid body must still
  // return a body.
  return &ground_;
}

BulletVehicle::BulletVehicle(BulletWorld& world,
                             std::uint64_t body_id,
                             btDynamicsWorld& dynamics,
                             btRigidBody& chassis,
                             const PhysicsVehicleSettings& s)
    : world_(&world),
      body_id_(body_id),
      chassis_(&chassis),
      raycaster_(dynamics, &chassis),
      vehicle_(tuning_of(s), &chassis, &raycaster_) {
  btRaycastVehicle::btVehicleTuning tuning = tuning_of(s);
  // Right, up and forward are x, y and z; the speed getters read basis columns 0 and 2 to match.
  vehicle_.setCoordinateSystem(0, 1, 2);
  // Wheel indices follow the order of s.wheels.
  for (const PhysicsWheelSettings& ws : s.wheels) {
    btWheelInfo& wi = vehicle_.addWheel(bt(ws.connection),
                                        btVector3(0, -1, 0),
                                        btVector3(-1, 0, 0),
                                        s.suspension_rest_length,
                                        ws.radius,
                                        tuning,
                                        ws.steered);
    wi.m_wheelsDampingCompression = s.damping_compression;
    wi.m_wheelsDampingRelaxation = s.damping_relaxation;
    // Roll influence is not part of the tuning, so it is set on each wheel.
    wi.m_rollInfluence = s.roll_influence;
  }
}

BulletVehicle::~BulletVehicle() {
  // Null after orphaned, so a vehicle that outlives its world does not call into it.
  if (world_) world_->release_vehicle(*this);
}

bool BulletVehicle::valid() const { return world_ && body_id_ != 0 && world_->vehicle_acting(*this); }

// Speeds read zero from here on, while wheel values stay readable because they live in vehicle_.
void BulletVehicle::detached() {
  body_id_ = 0;
  chassis_ = nullptr;
}

void BulletVehicle::orphaned() {
  detached();
  world_ = nullptr;
}

void BulletVehicle::set_engine_force(int wheel, float newtons) {
  if (has(wheel)) vehicle_.applyEngineForce(newtons, wheel);
}
void BulletVehicle::set_brake(int wheel, float impulse) {
  if (has(wheel)) vehicle_.setBrake(impulse, wheel);
}
void BulletVehicle::set_steering(int wheel, float radians) {
  if (has(wheel)) vehicle_.setSteeringValue(radians, wheel);
}
void BulletVehicle::set_friction_slip(int wheel, float slip) {
  if (has(wheel)) vehicle_.getWheelInfo(wheel).m_frictionSlip = slip;
}

float BulletVehicle::forward_speed() const {
  if (!chassis_) return 0.0f;
  // Projecting the velocity on the chassis's own z axis makes the speed negative in reverse.
  const btVector3 fwd = chassis_->getWorldTransform().getBasis().getColumn(2);
  return static_cast<float>(chassis_->getLinearVelocity().dot(fwd));
}

float BulletVehicle::sideways_speed() const {
  if (!chassis_) return 0.0f;
  const btVector3 right = chassis_->getWorldTransform().getBasis().getColumn(0);
  return static_cast<float>(chassis_->getLinearVelocity().dot(right));
}

vec3 BulletVehicle::wheel_hub(int wheel) const {
  if (!has(wheel)) return vec3(0);
  const btWheelInfo& info = vehicle_.getWheelInfo(wheel);
  // In chassis space, the hub hangs below its connection point by the current suspension length: a
  // connection at y 0.5 and a length of 0.3 put it at y 0.2.
  const btVector3 p = info.m_chassisConnectionPointCS + info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength;
  return vec3(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()));
}

float BulletVehicle::wheel_rotation(int wheel) const {
  return has(wheel) ? static_cast<float>(vehicle_.getWheelInfo(wheel).m_rotation) : 0.0f;
}

float BulletVehicle::wheel_grip(int wheel) const {
  // Skid info is 1 at full grip and falls as the wheel slides, so the fallback of 1 means no skid.
  return has(wheel) ? static_cast<float>(vehicle_.getWheelInfo(wheel).m_skidInfo) : 1.0f;
}

}  // namespace eng
