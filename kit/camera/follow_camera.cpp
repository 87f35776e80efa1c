/*
 * Eases the camera node towards a place behind the target and turns it to an eased look point.
 * on_start settles target and framing and then snaps; after that each late update works out both
 * goals afresh from the target's drawn pose. The node's own position and look_ carry the smoothing
 * from frame to frame, so a jump has to reset both, as snap() does. While a CameraManager shows
 * another view this component leaves the camera alone, and the manager calls snap() on return.
 */
#include "kit/camera/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "kit/camera/camera_manager.h"

namespace kit {

namespace {

// Share of the remaining gap to close in this step. The exponential makes it independent of frame
// rate: at rate 5, one step of 1/30 s closes about 15%, as do two of 1/60 s at 8% each.
float ease(float rate, float dt) { return dt > 0 ? 1.0f - std::exp(-rate * dt) : 0.0f; }

// A target's body: on its node, else the first below it.
eng::Rigidbody* body_of(eng::Node* n) {
  if (!n) return nullptr;
  if (auto* rb = n->get<eng::Rigidbody>()) return rb;
  return n->get_in_children<eng::Rigidbody>();
}

}  // namespace

eng::quat look_rotation(const eng::vec3& dir, const eng::vec3& up) {
  const float len = glm::length(dir);
  if (len < 1e-6f) return eng::quat(1, 0, 0, 0);
  const eng::vec3 z = dir / len;
  eng::vec3 x = glm::cross(up, z);
  // `up` is parallel to the direction, as when looking straight down with the default up, so world
  // Z stands in; X is the last resort when that is parallel too.
  if (glm::length(x) < 1e-6f) x = glm::cross(eng::vec3(0, 0, 1), z);
  if (glm::length(x) < 1e-6f) x = eng::vec3(1, 0, 0);
  x = glm::normalize(x);
  const eng::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

void FollowCamera::on_start() {
  const std::int32_t v = choose ? choose(runtime()) : -1;
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (v >= 0 && static_cast<std::size_t>(v) < vehicles.size() && vehicles[static_cast<std::size_t>(v)].vehicle) {
    const Framing& f = vehicles[static_cast<std::size_t>(v)];
    target = f.vehicle;
    distance = f.distance;
    height = f.height;
    pivot = f.pivot;
    look_ahead = f.look_ahead;
    look_height = f.look_height;
  }
  target_body = body_of(target);
  camera = node().get<eng::Camera>();
  manager = node().get<CameraManager>();
  if (manager) manager->target = target;
  snap();
}

void FollowCamera::set_target(eng::Node* t) {
  target = t;
  target_body = body_of(t);
  if (manager) manager->target = t;
  snap();
}

// Reads the target unchecked, so callers test it first. A target pointing straight up or down has
// no level heading and gets +Z.
void FollowCamera::target_frame(eng::vec3& position, eng::vec3& heading) const {
  eng::quat rotation;
  eng::drawn_pose(runtime(), *target, position, rotation);
  eng::vec3 f = rotation * eng::vec3(0, 0, 1);
  f.y = 0;
  const float len = glm::length(f);
  heading = len > 1e-4f ? f / len : eng::vec3(0, 0, 1);
}

eng::vec3 FollowCamera::target_velocity() const { return target_body ? target_body->velocity() : eng::vec3(0); }

eng::vec3 FollowCamera::desired_position() const {
  if (!target) return node().position();
  eng::vec3 at, heading;
  target_frame(at, heading);
  const eng::vec3 up(0, 1, 0), right = glm::cross(up, heading);
  const eng::vec3 from = at + right * pivot.x + up * pivot.y + heading * pivot.z;
  // With the target at the origin heading +Z, a zero pivot, distance 6 and height 3, this gives
  // (0, 3, -6).
  return from - heading * distance + up * height;
}

eng::vec3 FollowCamera::look_point() const {
  if (!target) return node().position() + node().forward();
  eng::vec3 at, heading;
  target_frame(at, heading);
  eng::vec3 ahead = target_velocity() * look_ahead_time;
  ahead.y = 0;
  const float len = glm::length(ahead);
  // At 30 m/s, 0.3 s of travel is 9 m, cut to 4 m with its direction kept.
  if (len > max_look_ahead) ahead *= max_look_ahead / len;
  return at + heading * look_ahead + eng::vec3(0, look_height, 0) + ahead;
}

void FollowCamera::snap() {
  if (!target) return;
  node().set_position(desired_position());
  look_ = look_point();
  // Uses the position set above, so the move must come first.
  node().set_rotation(look_rotation(look_ - node().position()));
  placed_ = true;
}

void FollowCamera::on_late_update() {
  if (!target) return;
  if (manager && manager->view() != CameraManager::View::Follow) return;
  if (!placed_) snap();
  const float dt = runtime().unscaled_delta();
  const eng::vec3 pos = glm::mix(node().position(), desired_position(), ease(position_smoothing, dt));
  look_ = glm::mix(look_, look_point(), ease(look_smoothing, dt));
  node().set_position(pos);
  node().set_rotation(look_rotation(look_ - pos));
  if (camera) {
    const float speed = glm::length(target_velocity());
    // At 15 m/s, half of fov_speed, the view is 60 + 8 * 0.5 = 64 degrees; the 0.1 floor prevents
    // a division by zero.
    camera->fov_degrees = base_fov + speed_fov * std::clamp(speed / std::max(fov_speed, 0.1f), 0.0f, 1.0f);
  }
  runtime().audio().set_listener(node().position(), node().rotation());
}

}  // namespace kit
