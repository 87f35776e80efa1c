/*
 * Runs the engine's bodies, colliders, point joints and vehicles in a Bullet world and turns each
 * step's contacts and overlaps into event lists. Bodies and colliders wait in pending lists until
 * flush_pending() gives them records, which own the Bullet objects. A step copies node poses,
 * settings and velocities into Bullet, simulates once, writes the results back and collects the
 * events. Ids come from one growing counter and the records sit in maps ordered by id, so loops
 * follow registration order. A record's Bullet objects must leave the world before the record is
 * erased.
 */
#include "engine/physics/bullet_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/bullet_vehicle.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace eng {

namespace {

btVector3 bt(const vec3& v) { return btVector3(v.x, v.y, v.z); }
// The component order differs between the two libraries: btQuaternion takes x, y, z, w while the
// quat constructor takes w first. Identity is (0, 0, 0, 1) for Bullet and (1, 0, 0, 0) for the
// engine.
btQuaternion bt(const quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
vec3 from_bt(const btVector3& v) { return vec3(v.x(), v.y(), v.z()); }
quat from_bt(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

// A contact pair counts as touching once a point is this close (units); it
// stays in contact while Bullet keeps any point for it. The gap between the
// two keeps a resting contact from beginning again and again.
constexpr btScalar kTouchDistance = 0.01f;

// Grows whenever the node or any ancestor changes its local transform
// (versions only increase), so an unchanged sum means an unchanged pose
// without computing it.
std::uint64_t chain_version(const Node& n) {
  // A node at version 3 under a parent at version 5 gives 8; moving either one gives 9.
  std::uint64_t v = 0;
  for (const Node* p = &n; p; p = p->parent()) v += p->transform_version();
  return v;
}

// Tags stored as Bullet user indices, so side_of() knows which record type an object's user
// pointer may be cast to.
enum ObjectKind : int { kBodyObject = 1, kStaticObject = 2 };

struct BodyRec;

// A resolved collider is in one of three states: a child of a body (owner set, no object), a
// static object in the world (object and static_in_world set), or a trigger (object set but not
// added to the world).
struct ColliderRec {
  Collider* collider = nullptr;
  std::uint64_t id = 0;
  // The Bullet mesh shape only refers to this data, so it is declared before the shape and thus
  // destroyed after it.
  std::unique_ptr<btTriangleMesh> mesh_data;
  std::unique_ptr<btCollisionShape> shape;
  BodyRec* owner = nullptr;  // part of this body's compound
  std::unique_ptr<btCollisionObject> object;  // static collider or trigger
  bool static_in_world = false;
  std::uint64_t trigger_body = 0;  // a trigger's own body (never reported to it); 0 for none
  // NaN compares unequal to everything, so the first pose comparison counts as a move unless
  // resolve() has already stored a real pose.
  vec3 last_pos{NAN};
  quat last_rot{1, 0, 0, 0};
  std::uint64_t last_chain = ~std::uint64_t{0};  // chain_version() when last compared
};

// The btRigidBody lives as long as its record: rebuild() swaps the compound but keeps the body, so
// a vehicle built on it keeps a valid reference. The compound is declared before the body and is
// therefore destroyed after it.
struct BodyRec {
  Rigidbody* rb = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // compound child i is children[i]
  bool in_world = false;
  bool shape_dirty = true;
  vec3 last_pos{NAN};
  quat last_rot{1, 0, 0, 0};
  std::uint64_t last_chain = ~std::uint64_t{0};  // chain_version() when last compared
  vec3 pre_v{0}, pre_w{0};  // velocities before the current step
};

struct JointRec {
  PointJoint* joint = nullptr;
  std::uint64_t id = 0;
  BodyRec* body = nullptr;  // the body the constraint was built on
  std::unique_ptr<btPoint2PointConstraint> constraint;
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// One side of a contact pair. A body answers with its own id whichever of its colliders touched, a
// static collider with the collider's id. id() needs one of the two pointers to be set.
struct Side {
  BodyRec* body = nullptr;
  ColliderRec* collider = nullptr;  // static side
  std::uint64_t id() const { return body ? body->id : collider->id; }
};

struct RawPoint {
  std::uint64_t collider_a = 0, collider_b = 0;  // in pair-key order (a has the smaller side id)
  vec3 point_on_a{0}, point_on_b{0};
  vec3 normal_to_a{0};  // world, from b towards a
  float distance = 0;
};

struct PairContacts {
  bool touching = false;
  std::vector<RawPoint> points;
};

// Collects the child colliders of a body that overlap a trigger.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* body_object = nullptr;
  std::set<int> children;
  btScalar addSingleResult(btManifoldPoint& cp,
                           const btCollisionObjectWrapper* w0,
                           int,
                           int index0,
                           const btCollisionObjectWrapper* w1,
                           int,
                           int index1) override {
    // Points with a positive distance are near misses, not overlaps. The set removes duplicate
    // children and keeps them in ascending index order.
    if (cp.getDistance() > 0) return 0;
    // A negative index means Bullet named no child, so the point is counted for child 0. Either
    // wrapper may be the body, hence both checks.
    if (w0->getCollisionObject() == body_object) children.insert(index0 < 0 ? 0 : index0);
    if (w1->getCollisionObject() == body_object) children.insert(index1 < 0 ? 0 : index1);
    return 0;
  }
};

}  // namespace

// The Bullet objects themselves. Rebuilt whenever the world has emptied (a
// scene unload), so nothing of one scene's broadphase or caches shapes the
// next one: a scene replayed in the same process steps exactly as it did.
struct BulletCore {
  // The world holds pointers to the four members above it. Declaration order builds them first and
  // destroys them last, so keep the world at the end.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  explicit BulletCore(const BulletWorldSettings& s) {
    world.setGravity(btVector3(s.gravity.x, s.gravity.y, s.gravity.z));
    world.getSolverInfo().m_numIterations = s.solver_iterations;
    // Keep the solver order fixed: no random reordering between runs.
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Only moving objects get their bounds refreshed each step; static
    // colliders (resting, as Bullet keeps its own static bodies) are
    // refreshed when code moves them (sync_in).
    world.setForceUpdateAllAabbs(false);
  }
};

struct BulletWorld::Impl {
  BulletWorldSettings settings;
  std::unique_ptr<BulletCore> core;

  // Shared by bodies, colliders and joints, so an id belongs to one object of whatever kind. It
  // starts at 1, which leaves 0 free to mean none, and it is not reset with the core.
  std::uint64_t next_id = 1;
  std::uint64_t steps = 0;
  std::map<std::uint64_t, std::unique_ptr<BodyRec>> bodies;  // by registration order
  std::map<std::uint64_t, std::unique_ptr<ColliderRec>> colliders;  // by registration order
  std::map<std::uint64_t, std::unique_ptr<JointRec>> joints;  // by registration order
  std::vector<std::pair<std::uint64_t, Rigidbody*>> pending_bodies;
  std::vector<std::pair<std::uint64_t, Collider*>> pending_colliders;
  std::vector<PairKey> in_contact;  // pairs that began and still have points, sorted
  struct KeyedPoint {
    PairKey key;
    RawPoint point;
  };
  std::vector<KeyedPoint> points_buf;
  // Scratch list for the next in_contact; find_begins() fills it and swaps the two, so both keep
  // their capacity.
  std::vector<PairKey> still_buf;
  // Every live vehicle of this world, in creation order; those with a body
  // id act in the Bullet world (as actions, in the same order).
  std::vector<BulletVehicle*> vehicles;

  explicit Impl(const BulletWorldSettings& s) : settings(s), core(std::make_unique<BulletCore>(s)) {}

  // The removal functions call this last. It replaces the core only when no record or pending
  // entry is left, since surviving records would hold objects registered in the old world.
  void reset_if_empty() {
    if (!bodies.empty() || !colliders.empty() || !pending_bodies.empty() || !pending_colliders.empty() ||
        !joints.empty())
      return;
    // A vehicle with a body id still has its action in the current world, so the core has to stay.
    for (const BulletVehicle* v : vehicles)
      if (v->body_id() != 0) return;
    in_contact.clear();
    core = std::make_unique<BulletCore>(settings);
  }

  ~Impl() {
    // Everything is unhooked while the world still exists. Constraints go before the bodies
    // because removing one also touches the bodies it links.
    for (auto& [id, j] : joints) drop_constraint(*j);
    for (BulletVehicle* v : vehicles) {
      if (v->body_id() != 0) core->world.removeAction(v->action());
      v->orphaned();
    }
    for (auto& [id, b] : bodies)
      if (b->in_world) core->world.removeRigidBody(b->body.get());
    for (auto& [id, c] : colliders)
      if (c->static_in_world) core->world.removeCollisionObject(c->object.get());
  }

  // Null until flush_pending() has made the record and again after remove_body(), so callers check
  // the result.
  BodyRec* rec_of(const Rigidbody& rb) const {
    return static_cast<BodyRec*>(const_cast<Rigidbody&>(rb).backend().handle);
  }
  ColliderRec* rec_of(const Collider& c) const { return static_cast<ColliderRec*>(c.backend_handle); }

  // ---------------------------------------------------------------- shapes

  std::unique_ptr<btCollisionShape> build_shape(ColliderRec& r, bool for_body) {
    // Scale is baked into the shape here, because the Bullet transforms used for it carry only
    // rotation and position. The absolute value keeps sizes positive under a mirrored scale.
    Collider& c = *r.collider;
    const vec3 s = glm::abs(c.node().lossy_scale());
    const float smax = std::max(s.x, std::max(s.y, s.z));
    switch (c.shape) {
      // Bullet takes half extents: size 2 at scale 3 gives 3. The lower bound keeps a flat box
      // from having zero thickness.
      case Collider::Shape::Box: return std::make_unique<btBoxShape>(bt(glm::max(c.size * s * 0.5f, vec3(0.001f))));
      case Collider::Shape::Sphere: return std::make_unique<btSphereShape>(std::max(c.radius * smax, 0.001f));
      case Collider::Shape::Capsule: {
        const float rad = std::max(c.radius * std::max(s.x, s.z), 0.001f);
        // The collider's height includes both caps, while Bullet wants the distance between the
        // cap centres. Height 2 with radius 0.5 gives 1; a height below twice the radius gives 0,
        // which is a sphere.
        const float h = std::max(c.height * s.y - 2.0f * rad, 0.0f);
        return std::make_unique<btCapsuleShape>(rad, h);
      }
      case Collider::Shape::Mesh:
        if (!for_body && c.indices.size() >= 3 && c.points.size() >= 3) {
          r.mesh_data = std::make_unique<btTriangleMesh>();
          // Whole triples only: seven indices make two triangles and the last index is ignored.
          for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
            const unsigned a = c.indices[i], b = c.indices[i + 1], d = c.indices[i + 2];
            if (a >= c.points.size() || b >= c.points.size() || d >= c.points.size()) {
              log_warning("Collider on \"" + c.node().path() + "\": triangle index out of range; triangle skipped");
              continue;
            }
            r.mesh_data->addTriangle(bt(c.points[a] * s), bt(c.points[b] * s), bt(c.points[d] * s));
          }
          if (r.mesh_data->getNumTriangles() > 0)
            return std::make_unique<btBvhTriangleMeshShape>(r.mesh_data.get(), true);
          // No triangle was usable, so the data is dropped and the code goes on to the convex hull
          // below.
          r.mesh_data.reset();
        }
        if (for_body)
          log_warning("Collider on \"" + c.node().path() +
                      "\": a triangle mesh cannot move with a body; using its convex hull");
        [[fallthrough]];
      case Collider::Shape::ConvexHull: {
        if (c.points.empty()) {
          log_warning("Collider on \"" + c.node().path() + "\": no points; using a unit box");
          return std::make_unique<btBoxShape>(bt(s * 0.5f));
        }
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false postpones the bounds update, which then runs once after the last point
        // instead of once per point.
        for (const vec3& p : c.points) hull->addPoint(bt(p * s), false);
        hull->recalcLocalAabb();
        return hull;
      }
    }
    return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
  }

  // World pose of a collider's shape: its node's pose with the centre offset.
  btTransform collider_pose(const Collider& c) const {
    // The offset is scaled first and then rotated: centre (1, 0, 0) at scale 2, turned 90 degrees
    // about z, ends up at (0, 2, 0) from the node.
    const vec3 off = c.center * c.node().lossy_scale();
    const quat rot = c.node().rotation();
    return btTransform(bt(rot), bt(c.node().position() + rot * off));
  }

  static btTransform node_pose(const Node& n) { return btTransform(bt(n.rotation()), bt(n.position())); }

  // ---------------------------------------------------------------- registration

  void flush_pending() {
    if (pending_bodies.empty() && pending_colliders.empty()) return;
    const bool new_bodies = !pending_bodies.empty();
    // Bodies get their records before any collider is resolved, because owner_of() recognises a
    // body by its handle. This lets a body and its colliders be added in either order.
    for (auto& [id, rb] : pending_bodies) {
      auto rec = std::make_unique<BodyRec>();
      rec->rb = rb;
      rec->id = id;
      rec->compound = std::make_unique<btCompoundShape>(false);
      btRigidBody::btRigidBodyConstructionInfo info(rb->mass(), nullptr, rec->compound.get());
      rec->body = std::make_unique<btRigidBody>(info);
      rec->body->setUserIndex(kBodyObject);
      rec->body->setUserPointer(rec.get());
      rb->backend().handle = rec.get();
      rb->backend().settings_dirty = true;
      bodies[id] = std::move(rec);
    }
    pending_bodies.clear();
    std::vector<ColliderRec*> fresh;
    for (auto& [id, c] : pending_colliders) {
      auto rec = std::make_unique<ColliderRec>();
      rec->collider = c;
      rec->id = id;
      c->backend_handle = rec.get();
      fresh.push_back(rec.get());
      colliders[id] = std::move(rec);
    }
    pending_colliders.clear();
    // A new body can take over colliders that were static or belonged to a body further up, so all
    // of them are resolved again. Without new bodies, only the fresh colliders can need a place.
    if (new_bodies) {
      for (auto& [id, c] : colliders) resolve(*c);
    } else {
      for (ColliderRec* c : fresh) resolve(*c);
    }
    rebuild_dirty();
  }

  // The registered body a collider belongs to: the nearest one on its node or above.
  BodyRec* owner_of(const Collider& c) const {
    // Climbs from the collider's node to the root. A Rigidbody without a record is passed over and
    // the search goes on, which is how remove_body() hands colliders to the next body up.
    for (const Node* n = &c.node(); n; n = n->parent())
      for (auto& comp : n->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
          if (BodyRec* b = rec_of(*rb)) return b;
    return nullptr;
  }

  void remove_static(ColliderRec& r) {
    if (r.static_in_world) core->world.removeCollisionObject(r.object.get());
    r.static_in_world = false;
  }

  // Puts a collider where it belongs: a trigger object, a static object, or a
  // child of its body's compound.
  void resolve(ColliderRec& r) {
    Collider& c = *r.collider;
    if (c.is_trigger) {
      // A trigger does not join its body's compound; it remembers the body's id so the overlap
      // search can skip it. The object is built once, and later calls refresh just this id.
      const BodyRec* own = owner_of(c);
      r.trigger_body = own ? own->id : 0;
      if (!r.object) {
        r.shape = build_shape(r, false);
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        r.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        r.object->setWorldTransform(collider_pose(c));
      }
      return;
    }
    BodyRec* want = owner_of(c);
    // Nothing to do if the collider has a shape and already sits in the right place. This keeps
    // the full pass after a new body cheap.
    if (r.shape && want == r.owner && (want || r.static_in_world)) return;
    // From here the collider leaves its old place. Callers must run rebuild_dirty() afterwards,
    // since a former owner's compound still points to the shape that is about to be replaced.
    if (r.owner) detach(r);
    remove_static(r);
    // The object holds a plain pointer to the shape, so it goes first.
    r.object.reset();
    r.shape = build_shape(r, want != nullptr);
    if (want) {
      r.owner = want;
      want->children.push_back(&r);
      // Id order makes the compound's child indices depend on registration, not on the order in
      // which colliders were resolved.
      std::sort(want->children.begin(), want->children.end(), [](const ColliderRec* a, const ColliderRec* b) {
        return a->id < b->id;
      });
      want->shape_dirty = true;
    } else {
      r.object = std::make_unique<btCollisionObject>();
      r.object->setCollisionShape(r.shape.get());
      r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // A resting object is left out of the per-step bounds refresh, which is why sync_in()
      // updates its bounds by hand after a move.
      r.object->setActivationState(ISLAND_SLEEPING);
      r.object->setFriction(c.friction);
      r.object->setRestitution(c.restitution);
      r.object->setUserIndex(kStaticObject);
      r.object->setUserPointer(&r);
      r.object->setWorldTransform(collider_pose(c));
      r.last_pos = c.node().position();
      r.last_rot = c.node().rotation();
      r.last_chain = chain_version(c.node());
      // The mask leaves out the static group, so two static colliders do not form a pair.
      core->world.addCollisionObject(r.object.get(),
                                     btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      r.static_in_world = true;
    }
  }

  void detach(ColliderRec& r) {
    // Takes the collider out of its owner's list only. The compound keeps the old child until the
    // owner is rebuilt.
    if (!r.owner) return;
    std::erase(r.owner->children, &r);
    r.owner->shape_dirty = true;
    r.owner = nullptr;
  }

  void rebuild_dirty() {
    for (auto& [id, b] : bodies)
      if (b->shape_dirty) rebuild(*b);
  }

  // Rebuilds a body's compound from its colliders, keeping its motion.
  void rebuild(BodyRec& b) {
    b.shape_dirty = false;
    // Constraints and the body leave the world before the shape changes, so Bullet holds no cached
    // contacts for the old compound. sync_joints() builds the constraints again in the next step.
    drop_constraints_of(b);
    if (b.in_world) core->world.removeRigidBody(b.body.get());
    b.in_world = false;
    auto compound = std::make_unique<btCompoundShape>(false);
    // Child transforms are relative to the body's node: a body at (5, 0, 0) and a collider at (6,
    // 0, 0), both unrotated, give a child at (1, 0, 0). The node's origin thus serves as the
    // centre of mass.
    const btTransform inv = node_pose(b.rb->node()).inverse();
    btScalar friction = 0, restitution = 0;
    for (ColliderRec* c : b.children) {
      compound->addChildShape(inv * collider_pose(*c->collider), c->shape.get());
      friction += c->collider->friction;
      restitution += c->collider->restitution;
    }
    // The body has to point to the new compound before the assignment below frees the old one.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    if (b.children.empty()) return;  // a body without colliders does not simulate
    // Bullet keeps one friction and one restitution per body, so the children are averaged: 0.2
    // and 0.6 give 0.4.
    const btScalar n = static_cast<btScalar>(b.children.size());
    b.body->setFriction(friction / n);
    b.body->setRestitution(restitution / n);
    b.rb->backend().settings_dirty = true;
    b.body->setCenterOfMassTransform(node_pose(b.rb->node()));
    b.last_pos = b.rb->node().position();
    b.last_rot = b.rb->node().rotation();
    b.last_chain = chain_version(b.rb->node());
    // Needed before adding, because Bullet picks the collision group and gravity handling from the
    // kinematic flag and the mass at that moment.
    apply_settings(b);
    core->world.addRigidBody(b.body.get());
    b.in_world = true;
    apply_settings(b);  // adding resets the body's gravity to the world's
  }

  // Copies the Rigidbody's settings to Bullet and clears settings_dirty. The inertia comes from
  // the current compound, so rebuild() calls this after the new one is in place.
  void apply_settings(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb.kinematic()) {
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Zero mass keeps forces and impulses from moving a kinematic body; its node drives it.
      // Deactivation is off so that Bullet keeps tracking its motion.
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(flags);
      btVector3 inertia(0, 0, 0);
      if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass(), inertia);
      body.setMassProps(rb.mass(), inertia);
      if (!rb.can_sleep()) {
        body.forceActivationState(DISABLE_DEACTIVATION);
      } else {
        // The plain setter refuses to leave DISABLE_DEACTIVATION, so the state has to be forced
        // before the body can sleep again.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
      }
    }
    body.updateInertiaTensor();
    body.setGravity(rb.use_gravity() && !rb.kinematic() ? bt(settings.gravity) : btVector3(0, 0, 0));
    body.setDamping(rb.drag(), rb.angular_drag());
    // Each frozen axis gets factor 0 and each free one 1: freezing only position Y gives a linear
    // factor of (1, 0, 1).
    const std::int32_t m = rb.constraints();
    body.setLinearFactor(btVector3((m & Rigidbody::kFreezePositionX) ? 0 : 1,
                                   (m & Rigidbody::kFreezePositionY) ? 0 : 1,
                                   (m & Rigidbody::kFreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((m & Rigidbody::kFreezeRotationX) ? 0 : 1,
                                    (m & Rigidbody::kFreezeRotationY) ? 0 : 1,
                                    (m & Rigidbody::kFreezeRotationZ) ? 0 : 1));
    rb.backend().settings_dirty = false;
  }

  // ---------------------------------------------------------------- joints

  void drop_constraint(JointRec& j) {
    // Clearing the body as well makes sync_joints() see a mismatch and build a new constraint once
    // the body is in the world.
    if (j.constraint) core->world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.body = nullptr;
  }

  // Drops the constraints built on a body that leaves the world (removed or rebuilt).
  void drop_constraints_of(const BodyRec& b) {
    for (auto& [id, j] : joints)
      if (j->body == &b) drop_constraint(*j);
  }

  // Builds missing constraints and moves every held point to its anchor.
  void sync_joints() {
    for (auto& [id, jp] : joints) {
      JointRec& j = *jp;
      const Rigidbody* rb = j.joint->node().get<Rigidbody>();
      BodyRec* b = rb ? rec_of(*rb) : nullptr;
      // A joint without a simulated body on its own node waits here without a constraint and is
      // tried again each step.
      if (!b || !b->in_world) {
        if (j.constraint) drop_constraint(j);
        continue;
      }
      // The pivot in the body's frame: the node's local space scaled.
      const btVector3 pivot = bt(j.joint->pivot * j.joint->node().lossy_scale());
      if (j.body != b) {
        drop_constraint(j);
        j.constraint = std::make_unique<btPoint2PointConstraint>(*b->body, pivot);
        core->world.addConstraint(j.constraint.get(), true);
        j.body = b;
      }
      j.constraint->setPivotA(pivot);
      // A constraint on a single body is tied to Bullet's fixed body, so the second pivot is a
      // world position.
      j.constraint->setPivotB(bt(j.joint->world_anchor()));
      // A sleeping body would not follow a moved anchor, so a held body is woken each step.
      b->body->activate(true);
    }
  }

  // ---------------------------------------------------------------- the step

  void sync_in(btScalar dt) {
    for (auto& [id, bp] : bodies) {
      BodyRec& b = *bp;
      if (!b.in_world) continue;
      Rigidbody& rb = *b.rb;
      btRigidBody& body = *b.body;
      // Settings go first, since the gravity and axis factors they set are used further down in
      // this loop.
      if (rb.backend().settings_dirty) apply_settings(b);
      const std::uint64_t chain = chain_version(rb.node());
      if (chain != b.last_chain) {
        b.last_chain = chain;
        const vec3 pos = rb.node().position();
        const quat rot = rb.node().rotation();
        // The version only says that something was written. A node moved away and back has a new
        // sum but the same pose, and its body is neither moved nor woken.
        if (pos != b.last_pos || rot != b.last_rot) {
          if (rb.kinematic()) {
            // This leaves Bullet's interpolation transform at the old pose. From the difference
            // Bullet derives the velocity, so a move of 0.1 in a step of 0.02 pushes other bodies
            // at speed 5.
            body.setWorldTransform(node_pose(rb.node()));
          } else {
            // Here the interpolation transform moves along, so the jump is a teleport and adds no
            // velocity.
            body.setCenterOfMassTransform(node_pose(rb.node()));
            body.activate(true);
          }
          b.last_pos = pos;
          b.last_rot = rot;
        }
      }
      if (rb.backend().velocity_dirty) {
        rb.backend().velocity_dirty = false;
        body.setLinearVelocity(bt(rb.velocity()));
        body.setAngularVelocity(bt(rb.angular_velocity()));
        body.activate(true);
      }
      // The force is handed over once and cleared, so it acts for this one step.
      if (rb.backend().pending_force != vec3(0)) {
        body.applyCentralForce(bt(rb.backend().pending_force));
        rb.backend().pending_force = vec3(0);
        body.activate(true);
      }
      // Frozen axes keep no velocity (the factors only stop new impulses).
      const std::int32_t m = rb.constraints();
      if (m != 0 && !rb.kinematic()) {
        // Runs after the velocity write above, so a velocity set by code is masked too: (2, 3, 0)
        // with position Y frozen becomes (2, 0, 0).
        btVector3 v = body.getLinearVelocity() * body.getLinearFactor();
        btVector3 w = body.getAngularVelocity() * body.getAngularFactor();
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
      }
      // The velocity the body meets its contacts with in this step: Bullet
      // adds gravity inside the solver, together with the contact impulses.
      // (A raycast vehicle resting on its springs carries +g*dt between steps,
      // which this cancels.)
      btVector3 v = body.getLinearVelocity();
      // With gravity -10 and a step of 0.02, a body falling at 3 is recorded as falling at 3.2.
      if (!rb.kinematic()) v += body.getGravity() * body.getLinearFactor() * dt;
      b.pre_v = from_bt(v);
      b.pre_w = from_bt(body.getAngularVelocity());
    }
    for (auto& [id, cp] : colliders) {
      ColliderRec& c = *cp;
      // Children of a body have no object of their own; rebuild() sets their place in the
      // compound.
      if (!c.object) continue;
      const std::uint64_t chain = chain_version(c.collider->node());
      if (chain == c.last_chain) continue;
      c.last_chain = chain;
      const vec3 pos = c.collider->node().position();
      const quat rot = c.collider->node().rotation();
      if (pos == c.last_pos && rot == c.last_rot) continue;
      c.object->setWorldTransform(collider_pose(*c.collider));
      c.last_pos = pos;
      c.last_rot = rot;
      // Triggers are not in the world and have no bounds there to update.
      if (c.static_in_world) core->world.updateSingleAabb(c.object.get());
    }
  }

  void sync_out() {
    for (auto& [id, bp] : bodies) {
      BodyRec& b = *bp;
      if (!b.in_world) continue;
      Rigidbody& rb = *b.rb;
      const btRigidBody& body = *b.body;
      // A kinematic body's node is the source of its pose, so only its velocities are reported
      // back.
      if (!rb.kinematic()) {
        const btTransform& t = body.getWorldTransform();
        rb.node().set_position(from_bt(t.getOrigin()));
        rb.node().set_rotation(from_bt(t.getRotation()));
        // Read back from the node, not from Bullet, because the trip through the parent's
        // transform may round. Together with the version this keeps sync_in() from taking our own
        // write for a move by code and waking the body.
        b.last_pos = rb.node().position();
        b.last_rot = rb.node().rotation();
        b.last_chain = chain_version(rb.node());
      }
      rb.mirror_motion(from_bt(body.getLinearVelocity()), from_bt(body.getAngularVelocity()));
    }
  }

  Side side_of(const btCollisionObject* o) const {
    Side s;
    if (o->getUserIndex() == kBodyObject) s.body = static_cast<BodyRec*>(o->getUserPointer());
    if (o->getUserIndex() == kStaticObject) s.collider = static_cast<ColliderRec*>(o->getUserPointer());
    return s;
  }

  ColliderRec* child_of(const Side& s, int index) const {
    // For a static mesh the index can name a triangle, so it is ignored. For a body, an index
    // outside the children falls back to the first child.
    if (s.collider) return s.collider;
    if (s.body->children.empty()) return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= s.body->children.size()) return s.body->children.front();
    return s.body->children[static_cast<std::size_t>(index)];
  }

  // The last step's events (see physics_events.h). Members, so a step
  // allocates nothing once they have grown.
  std::vector<TriggerStayEvent> stays;
  std::vector<CollisionBeginEvent> begins;
  std::vector<ContactPointEvent> contacts;

  void find_trigger_stays() {
    stays.clear();
    for (auto& [tid, tp] : colliders) {
      ColliderRec& t = *tp;
      // Triggers are tested at the pose sync_in() gave them, against bodies at their pose after
      // the step.
      if (!t.collider->is_trigger || !t.object) continue;
      btVector3 tmin, tmax;
      t.shape->getAabb(t.object->getWorldTransform(), tmin, tmax);
      for (auto& [bid, bp] : bodies) {
        BodyRec& b = *bp;
        if (!b.in_world || b.id == t.trigger_body) continue;
        btVector3 bmin, bmax;
        b.compound->getAabb(b.body->getWorldTransform(), bmin, bmax);
        // A cheap bounds check first, as the exact test below runs for each remaining trigger and
        // body pair.
        if (!TestAabbAgainstAabb2(tmin, tmax, bmin, bmax)) continue;
        OverlapCallback cb;
        cb.body_object = b.body.get();
        core->world.contactPairTest(t.object.get(), b.body.get(), cb);
        for (int child : cb.children)
          if (ColliderRec* c = child_of(Side{&b, nullptr}, child)) stays.push_back({t.id, c->id});
      }
    }
  }

  // Pre-step velocity of one side of a pair: a static collider stands still.
  vec3 side_velocity(std::uint64_t id) const {
    // Bodies and colliders share one id counter, so a static collider's id cannot match a body by
    // accident.
    auto it = bodies.find(id);
    return it == bodies.end() ? vec3(0) : it->second->pre_v;
  }

  // Contact pairs that first touched in this step, in pair order.
  void find_begins() {
    begins.clear();
    contacts.clear();
    points_buf.clear();
    const int n = core->dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = core->dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      Side s0 = side_of(m->getBody0()), s1 = side_of(m->getBody1());
      if ((!s0.body && !s0.collider) || (!s1.body && !s1.collider)) continue;
      // The smaller id becomes side a. With Bullet's sides 7 and 3 the key is (3, 7): points and
      // colliders trade places, and the normal is negated so that it still points towards a.
      const bool swap = s1.id() < s0.id();
      const PairKey key = swap ? PairKey{s1.id(), s0.id()} : PairKey{s0.id(), s1.id()};
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        ColliderRec* c0 = child_of(s0, p.m_index0);
        ColliderRec* c1 = child_of(s1, p.m_index1);
        if (!c0 || !c1) continue;
        KeyedPoint kp;
        kp.key = key;
        RawPoint& r = kp.point;
        const vec3 on0 = from_bt(p.getPositionWorldOnA()), on1 = from_bt(p.getPositionWorldOnB());
        const vec3 nrm = from_bt(p.m_normalWorldOnB);  // from body1 towards body0
        r.distance = p.getDistance();
        if (!swap) {
          r.collider_a = c0->id, r.collider_b = c1->id, r.point_on_a = on0, r.point_on_b = on1, r.normal_to_a = nrm;
        } else {
          r.collider_a = c1->id, r.collider_b = c0->id, r.point_on_a = on1, r.point_on_b = on0, r.normal_to_a = -nrm;
        }
        points_buf.push_back(kp);
      }
    }
    // Brings the points of a pair together for the loop below and orders them by collider. The
    // stable sort keeps Bullet's order among points of the same two colliders.
    std::stable_sort(points_buf.begin(), points_buf.end(), [](const KeyedPoint& a, const KeyedPoint& b) {
      if (a.key != b.key) return a.key < b.key;
      if (a.point.collider_a != b.point.collider_a) return a.point.collider_a < b.point.collider_a;
      return a.point.collider_b < b.point.collider_b;
    });
    still_buf.clear();
    for (std::size_t i = 0; i < points_buf.size();) {
      std::size_t j = i;
      bool touching = false;
      while (j < points_buf.size() && points_buf[j].key == points_buf[i].key) {
        if (points_buf[j].point.distance <= kTouchDistance) touching = true;
        ++j;
      }
      const PairKey key = points_buf[i].key;
      // A known pair stays in contact as long as it has points, at any distance. A pair first seen
      // at 0.015 is not recorded; at 0.005 it begins; back at 0.015 it stays without a second
      // event.
      if (std::binary_search(in_contact.begin(), in_contact.end(), key)) {
        still_buf.push_back(key);
      } else if (touching) {
        still_buf.push_back(key);
        CollisionBeginEvent e;
        e.a = key.first;
        e.b = key.second;
        // Velocity of b as seen from a, taken before the solver changed it. It is linear only, so
        // spin at the contact point is not included.
        e.relative_velocity = side_velocity(key.second) - side_velocity(key.first);
        e.first_contact = static_cast<std::uint32_t>(contacts.size());
        // The event refers to a range of the shared contacts list: the points i to j - 1, copied
        // just below.
        e.contact_count = static_cast<std::uint32_t>(j - i);
        for (std::size_t k = i; k < j; ++k) {
          const RawPoint& r = points_buf[k].point;
          ContactPointEvent c;
          c.collider_a = r.collider_a;
          c.collider_b = r.collider_b;
          c.point_on_a = r.point_on_a;
          c.point_on_b = r.point_on_b;
          c.normal_to_a = r.normal_to_a;
          c.separation = r.distance;
          contacts.push_back(c);
        }
        begins.push_back(e);
      }
      i = j;
    }
    in_contact.swap(still_buf);  // sorted: built in key order
  }

  // The order matters: records and compounds must exist before poses are copied in, joints need
  // their bodies in the world, and the events read the state left by the simulation.
  void step(float dt) {
    flush_pending();
    // flush_pending() returns early when nothing is waiting, so bodies marked dirty in another way
    // are rebuilt here.
    rebuild_dirty();
    sync_in(dt);
    sync_joints();
    // A fixed step equal to dt with at most one substep makes Bullet advance by exactly dt,
    // without splitting it or carrying time over.
    core->world.stepSimulation(dt, 1, dt);
    ++steps;
    sync_out();
    find_trigger_stays();
    find_begins();
  }
};

// ---------------------------------------------------------------- BulletWorld

BulletWorld::BulletWorld(const BulletWorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
BulletWorld::~BulletWorld() = default;

void BulletWorld::step(float dt) { impl_->step(dt); }

// The id is given now but the record comes with the next flush_pending(), so registration order
// holds however late that is. Adding a body twice to this world does nothing.
void BulletWorld::add_body(Rigidbody& body) {
  if (body.backend().world == this) return;
  body.backend().world = this;
  impl_->pending_bodies.emplace_back(impl_->next_id++, &body);
}

void BulletWorld::remove_body(Rigidbody& body) {
  Impl& m = *impl_;
  std::erase_if(m.pending_bodies, [&](auto& p) { return p.second == &body; });
  body.backend().world = nullptr;
  BodyRec* rec = m.rec_of(body);
  if (!rec) return;
  // The action refers to the Bullet body, so it must leave the world before the record is erased.
  for (BulletVehicle* v : m.vehicles)
    if (v->body_id() == rec->id) {
      m.core->world.removeAction(v->action());
      v->detached();
    }
  m.drop_constraints_of(*rec);
  if (rec->in_world) m.core->world.removeRigidBody(rec->body.get());
  rec->in_world = false;
  body.backend().handle = nullptr;
  // A copy, because the record's own list is cleared before the colliders find their new places.
  std::vector<ColliderRec*> orphans = rec->children;
  for (ColliderRec* c : orphans) c->owner = nullptr;
  rec->children.clear();
  const std::uint64_t id = rec->id;
  // The pairs vanish without an event. A collider that turns static takes part under its own id
  // from now on, so it can begin a contact again.
  std::erase_if(m.in_contact, [id](const PairKey& k) { return k.first == id || k.second == id; });
  // Its colliders now belong to a body further up, or become static.
  for (ColliderRec* c : orphans) {
    c->shape.reset();
    m.resolve(*c);
  }
  m.bodies.erase(id);
  m.rebuild_dirty();
  m.reset_if_empty();
}

void BulletWorld::add_collider(Collider& collider) {
  Impl& m = *impl_;
  if (collider.backend_handle) return;
  for (auto& p : m.pending_colliders)
    if (p.second == &collider) return;
  m.pending_colliders.emplace_back(m.next_id++, &collider);
}

// Handles a collider that is still pending as well as one with a record; an unknown collider is
// left alone.
void BulletWorld::remove_collider(Collider& collider) {
  Impl& m = *impl_;
  std::erase_if(m.pending_colliders, [&](auto& p) { return p.second == &collider; });
  ColliderRec* rec = m.rec_of(collider);
  if (!rec) return;
  // Kept aside because detach() clears it, while the rebuild has to wait until the collider is out
  // of the list.
  BodyRec* owner = rec->owner;
  m.detach(*rec);
  m.remove_static(*rec);
  const std::uint64_t id = rec->id;
  // This matches pairs of a static collider. Pairs of a body are keyed by the body's id and
  // survive the loss of one collider.
  std::erase_if(m.in_contact, [id](const PairKey& k) { return k.first == id || k.second == id; });
  collider.backend_handle = nullptr;
  m.colliders.erase(id);
  // Without its last collider, the owner leaves the world and stays out until it gets another.
  if (owner) m.rebuild(*owner);
  m.reset_if_empty();
}

// Unlike bodies and colliders, a joint gets its record at once. The constraint follows in
// sync_joints(), when the body on its node is in the world.
void BulletWorld::add_joint(PointJoint& joint) {
  if (joint.backend_world == this) return;
  Impl& m = *impl_;
  auto rec = std::make_unique<JointRec>();
  rec->joint = &joint;
  rec->id = m.next_id++;
  joint.backend_world = this;
  joint.backend_handle = rec.get();
  m.joints[rec->id] = std::move(rec);
}

void BulletWorld::remove_joint(PointJoint& joint) {
  Impl& m = *impl_;
  auto* rec = static_cast<JointRec*>(joint.backend_handle);
  joint.backend_world = nullptr;
  joint.backend_handle = nullptr;
  if (!rec) return;
  m.drop_constraint(*rec);
  m.joints.erase(rec->id);
  m.reset_if_empty();
}

int BulletWorld::joint_count() const { return static_cast<int>(impl_->joints.size()); }

int BulletWorld::body_count() const { return static_cast<int>(impl_->bodies.size() + impl_->pending_bodies.size()); }
int BulletWorld::collider_count() const {
  return static_cast<int>(impl_->colliders.size() + impl_->pending_colliders.size());
}

// The event spans look straight into the lists that the next step clears and refills, so copy what
// must last longer.
std::span<const TriggerStayEvent> BulletWorld::trigger_stays() const { return impl_->stays; }
std::span<const CollisionBeginEvent> BulletWorld::collision_begins() const { return impl_->begins; }
std::span<const ContactPointEvent> BulletWorld::begin_contacts() const { return impl_->contacts; }

// Finds flushed bodies only: a body just added yields null here, and body_id() gives 0 for it,
// until the next flush.
Rigidbody* BulletWorld::body(PhysicsId id) const {
  auto it = impl_->bodies.find(id);
  return it == impl_->bodies.end() ? nullptr : it->second->rb;
}

Collider* BulletWorld::collider(PhysicsId id) const {
  auto it = impl_->colliders.find(id);
  return it == impl_->colliders.end() ? nullptr : it->second->collider;
}

PhysicsId BulletWorld::body_id(const Rigidbody& body) const {
  const BodyRec* rec = impl_->rec_of(body);
  return rec ? rec->id : 0;
}

std::unique_ptr<PhysicsVehicle> BulletWorld::create_vehicle(Rigidbody& chassis,
                                                            const PhysicsVehicleSettings& settings) {
  // Flushing first lets a chassis added a moment ago be used at once. A chassis without colliders
  // is not in the world and yields null. The caller owns the vehicle; the world keeps a plain
  // pointer.
  Impl& m = *impl_;
  m.flush_pending();
  BodyRec* rec = m.rec_of(chassis);
  if (!rec || !rec->in_world) return nullptr;
  auto v = std::make_unique<BulletVehicle>(*this, rec->id, m.core->world, *rec->body, settings);
  m.core->world.addAction(v->action());
  m.vehicles.push_back(v.get());
  return v;
}

bool BulletWorld::vehicle_acting(const BulletVehicle& v) {
  // A vehicle can keep its body id while the body is out of the world for lack of colliders, so
  // both are checked.
  Impl& m = *impl_;
  m.flush_pending();
  if (v.body_id() == 0) return false;
  auto it = m.bodies.find(v.body_id());
  return it != m.bodies.end() && it->second->in_world;
}

void BulletWorld::release_vehicle(BulletVehicle& v) {
  Impl& m = *impl_;
  // The world's action list and the vehicles list hold plain pointers, so both entries must go
  // before the vehicle is destroyed.
  if (v.body_id() != 0) m.core->world.removeAction(v.action());
  v.detached();
  std::erase(m.vehicles, &v);
}

std::uint64_t BulletWorld::steps() const { return impl_->steps; }

}  // namespace eng
