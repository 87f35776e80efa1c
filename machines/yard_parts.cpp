/*
 * Switches between machine scenes and turns pointer, touch and gamepad input into lever, arm and
 * camera movement, and hangs the crane's hook on its cable. The components do not call each other:
 * LeverPad reaches the controllers by setting slider values, calling right and left, and pressing
 * arrow keys in the shared input state. HoldControl and LeverPad remember what they last sent and
 * act only on a change. The camera and the tackle do their moving in the late update.
 */
#include "machines/yard_parts.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_layout.h"
#include "machines/controllers.h"
#include "state/scenes.h"

namespace machines {

namespace sc = state::scenes;

// ---------------------------------------------------------------- MoreMachines

void MoreMachines::DumperControls() { runtime().load_scene(sc::kDumper); }
void MoreMachines::CarrierControls() { runtime().load_scene(sc::kCarrier); }
void MoreMachines::LoaderControls() { runtime().load_scene(sc::kLoader); }

void MoreMachines::on_update() {
  if (runtime().input().pressed(eng::key::kEscape)) runtime().device().quit();
}

std::span<const eng::Operation> MoreMachines::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&MoreMachines::DumperControls>("DumperControls"),
      eng::op<&MoreMachines::CarrierControls>("CarrierControls"),
      eng::op<&MoreMachines::LoaderControls>("LoaderControls"),
  };
  return ops;
}

// ---------------------------------------------------------------- YardReturn

void YardReturn::Back() { runtime().load_scene(sc::kMachineSelector); }

void YardReturn::on_update() {
  if (runtime().input().pressed(eng::key::kEscape)) Back();
}

std::span<const eng::Operation> YardReturn::operations() const {
  static const eng::Operation ops[] = {eng::op<&YardReturn::Back>("Back")};
  return ops;
}

// ---------------------------------------------------------------- HoldControl

void HoldControl::on_update() {
  auto* w = node().get<eng::Widget>();
  bool on = false;
  // A missing or disabled widget counts as not pressed, so a control that was held is released
  // through the normal path below.
  if (w && w->active_and_enabled()) {
    const eng::InputState& in = runtime().input();
    const eng::vec4 r = w->screen_rect(in.canvas());
    auto inside = [&](const eng::vec2& p) { return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w; };
    on = in.pointer_held() && inside(in.pointer());
    for (const eng::Touch& t : in.touches())
      if (!t.ended && inside(t.position)) on = true;
  }
  if (on == held_) return;
  held_ = on;
  eng::fire_all(on ? on_press : on_release);
}

// Sends the release that a disabled component's update would no longer send, so that a press is
// not left without its match.
void HoldControl::on_disable() {
  if (!held_) return;
  held_ = false;
  eng::fire_all(on_release);
}

// ---------------------------------------------------------------- LeverPad

namespace {
constexpr float kDeadZone = 0.5f;
// SDL game controller button indices.
constexpr int kDpadUp = 11, kDpadDown = 12;
// Where a lever is put for a band: inside it, clear of its edges.
constexpr float kUpperValue = 13.5f, kLowerValue = 6.5f, kMiddleValue = 10.0f;

int sign_of(float v) { return v > kDeadZone ? 1 : v < -kDeadZone ? -1 : 0; }
}  // namespace

int LeverPad::direction(const eng::GamepadState& pad, Source s) {
  // A disconnected pad reads as centred, so unplugging it returns the levers it had deflected to
  // the middle and lets go of its arrow keys.
  if (!pad.connected) return 0;
  switch (s) {
    case Source::LeftStickY: return -sign_of(pad.left_stick.y);  // the device reports +y down
    case Source::LeftStickX: return sign_of(pad.left_stick.x);
    // The triggers work against each other: both fully pressed give 0.
    case Source::Triggers: return sign_of(pad.right_trigger - pad.left_trigger);
    case Source::DpadY: return (pad.buttons.count(kDpadUp) ? 1 : 0) - (pad.buttons.count(kDpadDown) ? 1 : 0);
  }
  return 0;
}

void LeverPad::on_update() {
  eng::InputState& in = runtime().input();
  const eng::GamepadState& pad = in.gamepad();
  last_.resize(levers.size(), 0);
  for (std::size_t i = 0; i < levers.size(); ++i) {
    const int d = direction(pad, levers[i].source);
    // Writing only on a change leaves the pointer free to move the lever meanwhile. An unwired
    // lever is skipped without updating last_, so once wired it still takes up the current
    // deflection.
    if (d == last_[i] || !levers[i].slider) continue;
    last_[i] = d;
    levers[i].slider->set_value(d > 0 ? kUpperValue : d < 0 ? kLowerValue : kMiddleValue);
  }
  if (!arm) return;
  const int x = direction(pad, Source::LeftStickX);
  if (x != arm_x_) {
    arm_x_ = x;
    arm->right(x > 0);
    arm->left(x < 0);
  }
  int y = direction(pad, Source::DpadY);
  // The stick counts only while the d-pad gives 0, which includes up and down pressed together.
  if (y == 0) y = direction(pad, Source::LeftStickY);
  // The old key goes up before the new one goes down: from 1 to -1 the calls are key_up(kUp), then
  // key_down(kDown). A key is let go here only if the pad pressed it.
  if (y != arm_y_) {
    // The arm answers to the arrow keys only: the pad holds them as the d-pad.
    if (arm_y_ > 0) in.key_up(eng::key::kUp);
    if (arm_y_ < 0) in.key_up(eng::key::kDown);
    if (y > 0) in.key_down(eng::key::kUp);
    if (y < 0) in.key_down(eng::key::kDown);
    arm_y_ = y;
  }
}

// ---------------------------------------------------------------- OrbitCamera

void OrbitCamera::on_start() { place(); }

void OrbitCamera::place() {
  const float y = glm::radians(yaw), p = glm::radians(pitch);
  const eng::vec3 offset(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
  // Cameras look along their own +Z (forward()); their right is +X.
  const eng::vec3 z = -glm::normalize(offset);
  // The cross product vanishes when the view is vertical, so pitch has to stay short of 90
  // degrees.
  const eng::vec3 x = glm::normalize(glm::cross(eng::vec3(0, 1, 0), z));
  // The shift moves the camera sideways without turning it, so it looks past the target along a
  // parallel line.
  node().set_position(target + offset * distance + x * shift);
  node().set_rotation(glm::normalize(glm::quat_cast(glm::mat3(x, glm::cross(z, x), z))));
}

void OrbitCamera::on_late_update() {
  const eng::InputState& in = runtime().input();
  // One pointer (the mouse or the first finger) pressed over the scene, not a control.
  bool down = in.pointer_held();
  eng::vec2 at = in.pointer();
  if (!down && !in.touches().empty() && !in.touches().front().ended) {
    down = true;
    at = in.touches().front().position;
  }
  if (down && !dragging_) {
    const eng::Scene* s = node().scene();
    dragging_ = !s || !eng::hit_test(*s, in.canvas(), at);
    // Starting from the current point makes the first frame of a drag turn by nothing, so the view
    // does not jump.
    last_ = at;
  } else if (!down) {
    dragging_ = false;
  }
  bool moved = false;
  if (dragging_ && at != last_) {
    yaw -= (at.x - last_.x) * degrees_per_pixel;
    pitch += (at.y - last_.y) * degrees_per_pixel;
    last_ = at;
    moved = true;
  }
  const eng::GamepadState& pad = in.gamepad();
  if (pad.connected && glm::length(pad.right_stick) > 0.2f) {
    const float dt = runtime().unscaled_delta();
    yaw -= pad.right_stick.x * stick_degrees_per_second * dt;
    pitch += pad.right_stick.y * stick_degrees_per_second * dt;
    moved = true;
  }
  // Without a drag or stick turn the camera is not placed again, so a changed target or distance
  // shows only after the next one or a call to place.
  if (!moved) return;
  pitch = std::clamp(pitch, 5.0f, 80.0f);
  yaw = std::fmod(yaw, 360.0f);
  place();
}

// ---------------------------------------------------------------- HookTackle

void HookTackle::on_late_update() {
  if (!tip) return;
  // Moved first, because the cable's top and the joint's anchor are both taken from this node.
  node().set_position(tip->position());
  if (!hook) return;
  const eng::vec3 top = node().position();
  auto* body = hook->get<eng::Rigidbody>();
  auto* joint = hook->get<eng::PointJoint>();
  if (body && joint) {
    // The joint's enabled state serves as the memory of the last frame, so the pivot is measured
    // once, at the moment of release.
    const bool free = body->constraints() == eng::Rigidbody::kNone;
    if (free && !joint->enabled()) {
      // Hung where it is: the cable as long as the hook is below the tip now.
      joint->anchor = &node();
      joint->anchor_point = eng::vec3(0);
      // The offset from hook to tip is turned into the hook's own frame. Its length equals the
      // present distance, so enabling the joint does not pull the hook.
      joint->pivot = glm::inverse(hook->rotation()) * (top - hook->position());
      joint->set_enabled(true);
    } else if (!free && joint->enabled()) {
      joint->set_enabled(false);
    }
    if (free) {
      // The hook's weight pays the cable out down to the longest it may be.
      const float longest = std::max(0.5f, top.y - ground_clearance);
      // With the tip at height 10 and a clearance of 1.6 the longest cable is 8.4. At 1.5 units
      // per second a frame of 0.02 s adds 0.03; a cable already at or over the longest is not
      // shortened.
      const float length = glm::length(joint->pivot);
      if (length > 1e-4f && length < longest) {
        const float grown = std::min(longest, length + pay_out_speed * runtime().delta_time());
        joint->pivot *= grown / length;
      }
    }
  }
  if (cable) {
    const eng::vec3 bottom = hook->position();
    const eng::vec3 d = top - bottom;
    const float len = glm::length(d);
    cable->set_position((top + bottom) * 0.5f);
    // With the hook almost at the tip there is no usable direction to divide out, so the cable
    // keeps its last rotation.
    if (len > 1e-4f) cable->set_rotation(glm::rotation(eng::vec3(0, 1, 0), d / len));
    cable->set_local_scale({1, std::max(len, 0.01f), 1});
  }
}

}  // namespace machines
