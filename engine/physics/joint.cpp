/*
 * Works out a joint's held point and registers the joint with the physics world while enabled.
 */
#include "engine/physics/joint.h"

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace eng {

vec3 PointJoint::world_anchor() const {
  if (!anchor) return anchor_point;
  // Scale first, then rotation, then position: point (1,0,0) under an unrotated anchor at (0,5,0)
  // with scale 2 gives (2,5,0).
  return anchor->position() + anchor->rotation() * (anchor_point * anchor->lossy_scale());
}

void PointJoint::on_enable() {
  Runtime* rt = node().runtime();
  if (PhysicsWorld* w = rt ? rt->physics() : nullptr) w->add_joint(*this);
}

void PointJoint::on_disable() {
  if (backend_world) backend_world->remove_joint(*this);
}

}  // namespace eng
