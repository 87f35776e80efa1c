#pragma once
// Rigidbody: makes its node a physics body. Every non-trigger Collider on
// this node or on a descendant without a body of its own is part of the
// body's compound shape. The body's origin is the node's origin, so its
// centre of mass sits there (put the node low in a vehicle).
//
// Velocities are mirrored from the world after each step; writing one takes
// effect at the start of the next step. Moving the node by code teleports
// the body before the next step and keeps its velocity (clear it with
// set_velocity if the move should stop it).
//
// Drawing between steps. Physics moves bodies in fixed steps while frames are
// drawn at their own rate, so some frames fall between two steps. While the
// runtime interpolates (Runtime::set_interpolation), it notes each body's
// pose just before and just after every step, and a frame is drawn with the
// bodies the last step moved placed between those two poses, as far as game
// time has run towards the next step. Only drawing (and the cameras that
// follow what is drawn) sees these poses; the simulation never does.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class PhysicsWorld;
class Runtime;
class Node;

class Rigidbody : public Component {
 public:
  // --- the constraint mask: frozen axes in world space
  enum Constraint : std::int32_t {
    kNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezePosition = 14,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezeRotation = 112,
    kFreezeAll = 126,
  };

  // --- settings (read when the body is created; setters apply them at the next step)
  float mass() const { return mass_; }
  void set_mass(float m);
  bool kinematic() const { return kinematic_; }  // moved only by its node, never by forces
  void set_kinematic(bool k);
  bool use_gravity() const { return use_gravity_; }
  void set_use_gravity(bool g);
  float drag() const { return drag_; }  // linear damping 0..1
  void set_drag(float d);
  float angular_drag() const { return angular_drag_; }
  void set_angular_drag(float d);
  bool can_sleep() const { return can_sleep_; }  // false keeps it simulated while at rest
  void set_can_sleep(bool on);
  std::int32_t constraints() const { return constraints_; }
  void set_constraints(std::int32_t mask);  // bits outside 2..64 are ignored

  // --- motion
  const vec3& velocity() const { return velocity_; }
  const vec3& angular_velocity() const { return angular_velocity_; }  // radians per second
  void set_velocity(const vec3& v);
  void set_angular_velocity(const vec3& w);
  // A force (newtons) applied through the next step only.
  void add_force(const vec3& f);

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  // --- backend side (the world's bookkeeping; not for game code)
  struct BackendState {
    PhysicsWorld* world = nullptr;
    void* handle = nullptr;  // the backend's record of this body
    bool settings_dirty = true;
    bool velocity_dirty = false;
    vec3 pending_force{0};
  };
  BackendState& backend() { return backend_; }
  // Called by the world after a step.
  void mirror_motion(const vec3& v, const vec3& w) {
    velocity_ = v;
    angular_velocity_ = w;
  }

  // --- drawing between steps (the runtime's bookkeeping around each step)
  void note_pose_before_step();
  // True when the step moved the body.
  bool note_pose_after_step();
  // Where the body is drawn `fraction` (0..1) of a step past its last step:
  // that far from its pose before the step to its pose after it. The node's
  // own pose when code has moved it since, or before any step was noted.
  void drawn_pose(float fraction, vec3& position, quat& rotation) const;

 private:
  float mass_ = 1.0f;
  bool kinematic_ = false;
  bool use_gravity_ = true;
  float drag_ = 0.0f;
  float angular_drag_ = 0.05f;
  bool can_sleep_ = true;
  std::int32_t constraints_ = kNone;
  vec3 velocity_{0};
  vec3 angular_velocity_{0};
  BackendState backend_;
  struct StepPose {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
  };
  StepPose before_step_, after_step_;
  bool step_noted_ = false;
};

// The matrix `n` is drawn with: its world matrix, carried along with the
// drawn pose of the body it rides on (the nearest body at or above it, when
// the last step moved that body); its world matrix as it stands otherwise.
mat4 drawn_matrix(const Runtime& rt, const Node& n);
// The world position and rotation `n` is drawn at, by the same rule.
void drawn_pose(const Runtime& rt, const Node& n, vec3& position, quat& rotation);

}  // namespace eng
