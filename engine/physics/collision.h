#pragma once
// Collision: what on_collision_begin receives. The data is transient: it
// lives for the duration of the handler call; do not keep references to it.
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class Node;
class Rigidbody;

struct ContactPoint {
  Collider* this_collider = nullptr;  // the collider on the receiving side
  Collider* other_collider = nullptr;  // the collider it touched
  vec3 point{0};  // world position, on the other collider's surface
  vec3 normal{0};  // world, pointing from the other side towards this side
  float separation = 0;  // negative when penetrating
};

struct Collision {
  Collider* collider = nullptr;  // the other side's collider of the first contact
  Rigidbody* body = nullptr;  // the other side's body; null for a static collider
  Node* node = nullptr;  // the other object: its body's node, or the static collider's node
  // Velocity of the other body relative to this one, taken before the solver
  // resolved the contact (a hit at 10 units/s reads about 10).
  vec3 relative_velocity{0};
  std::vector<ContactPoint> contacts;  // at least one when the handler runs
};

}  // namespace eng
