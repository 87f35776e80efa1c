/*
 * Keeps the registration books of a world without simulating. Bodies, colliders and joints each
 * have a map from id to pointer, and all three draw ids from one counter, so an id names one
 * object across the maps. The maps do not own what they point to.
 */
#include "engine/physics/null_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace eng {

namespace {
template <typename T>
PhysicsId id_in(const std::map<PhysicsId, T*>& m, const T& item) {
  // Linear search by address. Returning 0 for a miss is unambiguous because ids start at 1.
  for (auto& [id, p] : m)
    if (p == &item) return id;
  return 0;
}
}  // namespace

void NullWorld::step(float) { ++steps_; }

void NullWorld::add_body(Rigidbody& body) {
  // A repeated add keeps the first id instead of storing the body twice.
  if (body.backend().world == this) return;
  body.backend().world = this;
  bodies_[next_id_++] = &body;
}

void NullWorld::remove_body(Rigidbody& body) {
  body.backend().world = nullptr;
  if (PhysicsId id = id_in(bodies_, body)) bodies_.erase(id);
}

void NullWorld::add_collider(Collider& collider) {
  // No back pointer to the world is set for a collider, so the map itself is searched for
  // duplicates.
  if (id_in(colliders_, collider) == 0) colliders_[next_id_++] = &collider;
}

void NullWorld::remove_collider(Collider& collider) {
  if (PhysicsId id = id_in(colliders_, collider)) colliders_.erase(id);
}

void NullWorld::add_joint(PointJoint& joint) {
  if (joint.backend_world == this) return;
  joint.backend_world = this;
  joints_[next_id_++] = &joint;
}

void NullWorld::remove_joint(PointJoint& joint) {
  joint.backend_world = nullptr;
  if (PhysicsId id = id_in(joints_, joint)) joints_.erase(id);
}

Rigidbody* NullWorld::body(PhysicsId id) const {
  auto it = bodies_.find(id);
  return it == bodies_.end() ? nullptr : it->second;
}

Collider* NullWorld::collider(PhysicsId id) const {
  auto it = colliders_.find(id);
  return it == colliders_.end() ? nullptr : it->second;
}

PhysicsId NullWorld::body_id(const Rigidbody& body) const { return id_in(bodies_, body); }

std::unique_ptr<PhysicsVehicle> NullWorld::create_vehicle(Rigidbody&, const PhysicsVehicleSettings&) { return nullptr; }

}  // namespace eng
