#pragma once
// PhysicsWorld: the contract of a physics backend. The runtime calls step()
// once per fixed step of game time (see runtime.h); the backend owns how
// bodies, colliders and triggers map onto its world.
namespace eng {

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;
  // One fixed step of `dt` seconds of game time, in this order: bodies take
  // the transforms code gave their nodes since the last step; the world
  // advances; nodes take the bodies' new transforms; trigger-stay and
  // collision-begin handlers run.
  virtual void step(float dt) = 0;
};

}  // namespace eng
