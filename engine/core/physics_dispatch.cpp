// The runtime's delivery of a physics step's events to the components (the
// part of the physics phase right after the world's step; see runtime.cpp).
//
// Order: every trigger stay of the step, in the world's order, then every
// collision begin, side a then side b. A handler may disable, deactivate or
// destroy objects that later events name, so nothing is trusted across a
// handler call that disabled a component or destroyed a node: the event's
// ids are then resolved again through the world (an id that no longer
// resolves means the object left the world) and the nodes checked again.
// Skipped are:
//   - events whose bodies or colliders are no longer registered,
//   - nodes and objects waiting to be destroyed at the end of the frame,
//   - components not enabled and active (as in every phase),
//   - the rest of a collision begin's receivers once a handler had nodes
//     freed (a nested frame): the collected node list may name freed nodes.
#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace eng {

namespace {

// One side of a collision: a registered body, or a static collider.
struct SideRef {
  Rigidbody* body = nullptr;
  Collider* collider = nullptr;
  bool alive() const { return body || collider; }
  Node& node() const { return body ? body->node() : collider->node(); }
};

SideRef resolve_side(const PhysicsWorld& w, PhysicsId id) {
  SideRef s;
  s.body = w.body(id);
  if (!s.body) s.collider = w.collider(id);
  return s;
}

// `n` and every node below it that moves with the same body: the walk stops
// at nodes with a simulated body of their own.
void body_nodes(const PhysicsWorld& w, Node& n, std::vector<Node*>& out) {
  out.push_back(&n);
  for (auto& ch : n.children()) {
    bool own_body = false;
    for (auto& comp : ch->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && w.body_id(*rb) != 0) own_body = true;
    if (!own_body) body_nodes(w, *ch, out);
  }
}

// The collision as side `side` (0: a, 1: b) sees it, from what is still
// registered. False when either side has left the world.
bool build_collision(const PhysicsWorld& w,
                     const CollisionBeginEvent& e,
                     int side,
                     const std::vector<ContactPointEvent>& contacts,
                     Collision& col) {
  const PhysicsId me_id = side == 0 ? e.a : e.b;
  const PhysicsId other_id = side == 0 ? e.b : e.a;
  const SideRef me = resolve_side(w, me_id), other = resolve_side(w, other_id);
  if (!me.alive() || !other.alive()) return false;
  col.contacts.clear();
  for (std::uint32_t k = 0; k < e.contact_count; ++k) {
    const ContactPointEvent& p = contacts[e.first_contact + k];
    Collider* mine = w.collider(side == 0 ? p.collider_a : p.collider_b);
    Collider* theirs = w.collider(side == 0 ? p.collider_b : p.collider_a);
    if (!mine || !theirs) continue;
    ContactPoint cp;
    cp.this_collider = mine;
    cp.other_collider = theirs;
    cp.point = side == 0 ? p.point_on_b : p.point_on_a;
    cp.normal = side == 0 ? p.normal_to_a : -p.normal_to_a;
    cp.separation = p.separation;
    col.contacts.push_back(cp);
  }
  col.collider = col.contacts.empty() ? nullptr : col.contacts.front().other_collider;
  col.body = other.body;
  col.node = &other.node();
  col.relative_velocity = side == 0 ? e.relative_velocity : -e.relative_velocity;
  return true;
}

}  // namespace

bool Runtime::being_destroyed(const Node& n) const {
  if (destroy_queue_.empty()) return false;
  for (const Node* p = &n; p; p = p->parent_)
    if (std::find(destroy_queue_.begin(), destroy_queue_.end(), p) != destroy_queue_.end()) return true;
  return false;
}

void Runtime::dispatch_physics_events(PhysicsWorld& world) {
  if (world.trigger_stays().empty() && world.collision_begins().empty()) return;
  // Copied out first, into buffers that keep their capacity; a nested frame
  // run by a handler finds the members empty and uses its own.
  std::vector<TriggerStayEvent> stays;
  std::vector<CollisionBeginEvent> begins;
  std::vector<ContactPointEvent> contacts;
  stays.swap(physics_stays_);
  begins.swap(physics_begins_);
  contacts.swap(physics_contacts_);
  const auto s = world.trigger_stays();
  const auto b = world.collision_begins();
  const auto c = world.begin_contacts();
  stays.assign(s.begin(), s.end());
  begins.assign(b.begin(), b.end());
  contacts.assign(c.begin(), c.end());

  for (const TriggerStayEvent& e : stays) deliver_trigger_stay(world, e);
  for (const CollisionBeginEvent& e : begins)
    if (deliver_collision_begin(world, e, 0, contacts)) deliver_collision_begin(world, e, 1, contacts);

  stays.clear();
  begins.clear();
  contacts.clear();
  stays.swap(physics_stays_);
  begins.swap(physics_begins_);
  contacts.swap(physics_contacts_);
}

void Runtime::deliver_trigger_stay(PhysicsWorld& world, const TriggerStayEvent& e) {
  Collider* trigger = world.collider(e.trigger);
  if (!trigger) return;
  Collider* other = nullptr;
  // Components added by a handler wait for the next step.
  const std::size_t count = trigger->node().components().size();
  bool check = true;
  std::uint64_t seen = teardowns_;
  for (std::size_t i = 0; i < count; ++i) {
    // Resolved again only when a handler may have taken something away; a
    // registered collider is alive, and so is its node.
    if (check || teardowns_ != seen) {
      check = false;
      seen = teardowns_;
      trigger = world.collider(e.trigger);
      other = world.collider(e.other);
      if (!trigger || !other) return;
      if (being_destroyed(trigger->node()) || being_destroyed(other->node())) return;
    }
    Component* comp = trigger->node().components()[i].get();
    if (comp->active_and_enabled()) comp->on_trigger_stay(*other);
  }
}

// False when a side has left the world: the event ends there, as its other
// side would be told of an object that is gone.
bool Runtime::deliver_collision_begin(PhysicsWorld& world,
                                      const CollisionBeginEvent& e,
                                      int side,
                                      const std::vector<ContactPointEvent>& contacts) {
  Collision col;
  if (!build_collision(world, e, side, contacts, col)) return false;
  if (col.contacts.empty()) return true;
  const SideRef me = resolve_side(world, side == 0 ? e.a : e.b);
  std::vector<Node*> targets;
  if (me.body) body_nodes(world, me.body->node(), targets);
  else targets.push_back(&me.collider->node());
  const std::uint64_t freed = nodes_freed_;
  bool check = true;
  std::uint64_t seen = teardowns_;
  for (Node* n : targets) {
    if (nodes_freed_ != freed) return true;
    const std::size_t count = n->components().size();
    for (std::size_t i = 0; i < count; ++i) {
      if (nodes_freed_ != freed) return true;
      if (check || teardowns_ != seen) {
        check = false;
        seen = teardowns_;
        if (!build_collision(world, e, side, contacts, col)) return false;
        if (col.contacts.empty() || being_destroyed(*col.node)) return true;
      }
      if (being_destroyed(*n)) break;
      Component* comp = n->components()[i].get();
      if (comp->active_and_enabled()) comp->on_collision_begin(col);
    }
  }
  return true;
}

}  // namespace eng
