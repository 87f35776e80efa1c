#pragma once
// FollowCamera: keeps the camera on its node behind and above the player
// vehicle. Before its first frame it asks `choose` which of `vehicles` the
// player drives, and takes that entry's node and framing; an answer outside
// the list (or no `choose`, or an entry without a node) keeps the scene's
// target and framing. It then takes the target's body as target_body and, if
// a CameraManager sits beside it, gives the manager the same target.
//
// Framing. `distance` and `height` are measured from the target's `pivot`, a
// point in the target's own frame (x right, y up, z ahead; heading only, so
// the camera does not pitch with the vehicle): a long, tall vehicle measures
// them from the top of its back, so the camera clears its roof. The camera
// looks at a point `look_ahead` metres ahead of the target and `look_height`
// above it, pushed further ahead by its velocity, so the view opens up in the
// direction of travel.
//
// Following happens in on_late_update: the camera eases towards where the
// framing puts it, from the pose the target is drawn at (between physics
// steps while the runtime interpolates), so the followed vehicle moves
// evenly on screen. The camera looks along its node's +Z. It also moves the
// audio listener.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "kit/hooks.h"

namespace eng {
class Camera;
class Rigidbody;
}  // namespace eng

namespace kit {

class CameraManager;

class FollowCamera : public eng::Component {
 public:
  // --- scene content
  struct Framing {
    eng::Node* vehicle = nullptr;
    float distance = 6.0f;
    float height = 3.0f;
    eng::vec3 pivot{0.0f};  // where distance and height are measured from, in the vehicle's frame
    float look_ahead = 0.0f;  // the look point, metres ahead of the vehicle
    float look_height = 1.2f;  // ... and above it
  };
  std::vector<Framing> vehicles;  // the choices, by the index `choose` answers
  Choice choose;
  eng::Node* target = nullptr;
  float distance = 6.0f;
  float height = 3.0f;
  eng::vec3 pivot{0.0f};
  float look_ahead = 0.0f;
  float look_height = 1.2f;

  // --- taken at start
  eng::Rigidbody* target_body = nullptr;
  eng::Camera* camera = nullptr;
  CameraManager* manager = nullptr;

  // --- feel
  float position_smoothing = 5.0f;  // per second: higher follows tighter
  float look_smoothing = 8.0f;
  float look_ahead_time = 0.3f;  // seconds of the target's velocity added to the look point
  float max_look_ahead = 4.0f;
  float base_fov = 60.0f;
  float speed_fov = 8.0f;  // extra field of view at fov_speed and above
  float fov_speed = 30.0f;

  // A new target, also for the manager; the camera jumps there.
  void set_target(eng::Node* t);
  // Jumps to the followed pose at once (no smoothing).
  void snap();
  // Where the camera wants to be and what it looks at, now (from the target's drawn pose).
  eng::vec3 desired_position() const;
  eng::vec3 look_point() const;

  void on_start() override;
  void on_late_update() override;

 private:
  // The target's drawn position and its heading (level, unit length).
  void target_frame(eng::vec3& position, eng::vec3& heading) const;
  eng::vec3 target_velocity() const;
  eng::vec3 look_{0};
  bool placed_ = false;
};

// A rotation whose +Z points along `dir`, with +Y as close to `up` as possible.
eng::quat look_rotation(const eng::vec3& dir, const eng::vec3& up = eng::vec3(0, 1, 0));

}  // namespace kit
