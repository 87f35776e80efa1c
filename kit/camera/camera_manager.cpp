#include "kit/camera/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "kit/camera/follow_camera.h"
#include "kit/vehicle/vehicle.h"

namespace kit {

std::span<const eng::Operation> CameraManager::operations() const {
  static const eng::Operation ops[] = {eng::op<&CameraManager::NextView>("NextView")};
  return ops;
}

void CameraManager::set_view(View v) {
  if (v == view_) return;
  view_ = v;
  placed_ = false;
  // Back to following: the follow camera starts from where it should be.
  if (v == View::Follow)
    if (auto* f = node().get<FollowCamera>()) f->snap();
}

void CameraManager::NextView() {
  switch (view_) {
    case View::Follow: set_view(View::Top); break;
    case View::Top: set_view(View::Driver); break;
    case View::Driver: set_view(View::Follow); break;
  }
}

eng::vec3 CameraManager::driver_eye() const {
  // A vehicle model marks where its driver's eyes are with a child "DriverEye".
  if (target)
    if (const eng::Node* eye = target->find_child("DriverEye")) return eye->local_position();
  if (target)
    if (auto* v = target->get_in_children<Vehicle>()) {
      const VehicleSettings& s = v->settings;
      return {-0.25f * s.body_size.x, s.body_center.y + 0.2f * s.body_size.y, s.body_center.z + 0.25f * s.body_size.z};
    }
  return {0.0f, 1.4f, 0.4f};
}

float CameraManager::top_view_height(const eng::vec3& below, const eng::vec3& at) const {
  eng::vec3 apart = at - below;
  apart.y = 0;
  // The camera looks straight down: the vehicle is in the picture while its
  // distance (and the margin) fits within half the vertical field of view,
  // the narrower one on a landscape window.
  const auto* cam = node().get<eng::Camera>();
  const float half_fov = glm::radians(0.5f * (cam ? cam->fov_degrees : 60.0f));
  const float fit = (glm::length(apart) + top_margin) / std::tan(std::clamp(half_fov, 0.1f, 1.4f));
  return std::clamp(fit, top_height, std::max(top_height, max_top_height));
}

void CameraManager::on_update() {
  if (runtime().input().pressed(cycle_key)) NextView();
}

void CameraManager::on_late_update() {
  if (view_ == View::Follow || !target) return;
  // The target as it is drawn (between physics steps while the runtime interpolates).
  eng::vec3 at;
  eng::quat turn;
  eng::drawn_pose(runtime(), *target, at, turn);
  eng::vec3 pos;
  eng::quat rot;
  if (view_ == View::Top) {
    if (find_bay && (!bay || !bay->active_in_hierarchy())) bay = find_bay(runtime());
    const eng::vec3 below = bay ? bay->position() : at;
    pos = below + eng::vec3(0, top_view_height(below, at), 0);
    eng::vec3 up = turn * eng::vec3(0, 0, 1);
    up.y = 0;
    rot = look_rotation(eng::vec3(0, -1, 0), glm::length(up) > 1e-4f ? up : eng::vec3(0, 0, 1));
    const float t = placed_ ? 1.0f - std::exp(-smoothing * runtime().unscaled_delta()) : 1.0f;
    pos = glm::mix(node().position(), pos, t);
  } else {
    pos = at + turn * driver_eye();
    rot = turn;
  }
  placed_ = true;
  node().set_position(pos);
  node().set_rotation(rot);
  runtime().audio().set_listener(pos, rot);
}

}  // namespace kit
