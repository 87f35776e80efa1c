#pragma once
// What a physics step found: the trigger stays and collision begins of the
// step, as plain records. The world fills them during step(); the runtime
// reads them right after the step and calls the components' handlers (see
// runtime.h). A backend never calls component code itself.
//
// The event data is transient: the buffers are owned by the world and are
// valid until its next step() (or its destruction). Do not keep spans or
// references to them.
//
// Events name bodies and colliders by PhysicsId, never by pointer: a handler
// run for one event may disable or destroy an object a later event names, so
// every id is resolved again through PhysicsWorld::body()/collider() at the
// moment it is delivered (null: no longer registered, skip it).
#include <cstdint>

#include "engine/core/math.h"

namespace eng {

// A registered body or collider, unique in its world and never reused. 0 is none.
using PhysicsId = std::uint64_t;

// One body collider overlapping a trigger collider in this step.
struct TriggerStayEvent {
  PhysicsId trigger = 0;  // the trigger collider
  PhysicsId other = 0;  // the staying collider (part of a body)
};

// One contact point of a collision begin, seen from side a.
struct ContactPointEvent {
  PhysicsId collider_a = 0;  // side a's collider
  PhysicsId collider_b = 0;  // side b's collider
  vec3 point_on_a{0};  // world
  vec3 point_on_b{0};  // world
  vec3 normal_to_a{0};  // world, pointing from b towards a
  float separation = 0;  // negative when penetrating
};

// A pair of objects that first touched in this step. Each side is a body
// (its PhysicsId resolves through PhysicsWorld::body) or a static collider
// (resolves through PhysicsWorld::collider).
struct CollisionBeginEvent {
  PhysicsId a = 0, b = 0;
  // Velocity of b relative to a, taken before the solver resolved the
  // contact (as the step met it, gravity of the step included).
  vec3 relative_velocity{0};
  std::uint32_t first_contact = 0;  // range in PhysicsWorld::begin_contacts()
  std::uint32_t contact_count = 0;  // at least one
};

}  // namespace eng
