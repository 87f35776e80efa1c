#pragma once
// PointJoint: holds a point of its node's body to a point in the world, as a
// cable or a pin would: the body swings freely about that point and keeps its
// distance to it. The held point is `anchor_point` in the space of `anchor`
// (a node the joint follows, read afresh every physics step, so a joint hung
// from a moving boom moves with it), or in world space when `anchor` is null.
//
// The joint needs a Rigidbody on its own node. Settings may change at any
// time; the backend applies them at the next step. Without a physics world
// (eng::Services::physics null) the joint keeps its settings and does nothing.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class PhysicsWorld;

class PointJoint : public Component {
 public:
  vec3 pivot{0.0f};  // on this node's body, in the node's local space
  Node* anchor = nullptr;  // the node the held point moves with; null: the world
  vec3 anchor_point{0.0f};  // in the anchor's local space (world space without one)

  // The held point in world space now.
  vec3 world_anchor() const;

  void on_enable() override;
  void on_disable() override;

  // --- backend side (the world's bookkeeping; not for game code)
  PhysicsWorld* backend_world = nullptr;
  void* backend_handle = nullptr;
};

}  // namespace eng
