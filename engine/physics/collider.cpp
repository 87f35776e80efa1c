/*
 * Registers a collider with the runtime's physics world while it is enabled, finds the body it
 * belongs to, and builds box colliders for scene code.
 */
#include "engine/physics/collider.h"

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace eng {

Rigidbody* Collider::attached_body() const {
  // The walk starts at the collider's own node, so a body there wins over one on a parent. A
  // disabled Rigidbody is passed over and the search goes on upwards.
  for (const Node* n = &node(); n; n = n->parent())
    for (auto& c : n->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->active_and_enabled()) return rb;
  return nullptr;
}

void Collider::on_enable() {
  Runtime* rt = node().runtime();
  if (PhysicsWorld* w = rt ? rt->physics() : nullptr) w->add_collider(*this);
}

void Collider::on_disable() {
  Runtime* rt = node().runtime();
  if (PhysicsWorld* w = rt ? rt->physics() : nullptr) w->remove_collider(*this);
}

Collider& add_box_collider(Node& n, const vec3& size, const vec3& center) {
  auto& c = n.add<Collider>();
  c.shape = Collider::Shape::Box;
  c.size = size;
  c.center = center;
  return c;
}

Collider& add_trigger_box(Node& n, const vec3& size, const vec3& center) {
  auto& c = n.add<Collider>();
  c.shape = Collider::Shape::Box;
  c.size = size;
  c.center = center;
  c.is_trigger = true;
  return c;
}

}  // namespace eng
