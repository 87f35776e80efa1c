/*
 * Holds a body's settings and motion, and works out where things are drawn between two physics
 * steps. Setters store the value and raise a dirty flag in the backend state, leaving the world to
 * take it up later. Around a step, note_pose_before_step and then note_pose_after_step record two
 * node poses; drawn_pose blends them, and the free functions apply the resulting displacement to a
 * node riding on the body.
 */
#include "engine/physics/rigidbody.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace eng {

void Rigidbody::set_mass(float m) {
  // Zero, negative and NaN masses all fail the comparison and become 0.0001, so the stored mass
  // stays above zero.
  mass_ = m > 0 ? m : 0.0001f;
  backend_.settings_dirty = true;
}
void Rigidbody::set_kinematic(bool k) {
  kinematic_ = k;
  backend_.settings_dirty = true;
}
void Rigidbody::set_use_gravity(bool g) {
  use_gravity_ = g;
  backend_.settings_dirty = true;
}
void Rigidbody::set_drag(float d) {
  drag_ = d < 0 ? 0 : (d > 1 ? 1 : d);
  backend_.settings_dirty = true;
}
void Rigidbody::set_angular_drag(float d) {
  angular_drag_ = d < 0 ? 0 : (d > 1 ? 1 : d);
  backend_.settings_dirty = true;
}
void Rigidbody::set_can_sleep(bool on) {
  can_sleep_ = on;
  backend_.settings_dirty = true;
}
void Rigidbody::set_constraints(std::int32_t mask) {
  // Bits outside the mask are dropped: 17 (1 + 16) is stored as 16.
  constraints_ = mask & kFreezeAll;
  backend_.settings_dirty = true;
}

void Rigidbody::set_velocity(const vec3& v) {
  velocity_ = v;
  backend_.velocity_dirty = true;
}
void Rigidbody::set_angular_velocity(const vec3& w) {
  angular_velocity_ = w;
  backend_.velocity_dirty = true;
}
// Forces add up until the backend takes them, so several calls between steps combine.
void Rigidbody::add_force(const vec3& f) { backend_.pending_force += f; }

void Rigidbody::on_enable() {
  Runtime* rt = node().runtime();
  if (PhysicsWorld* w = rt ? rt->physics() : nullptr) w->add_body(*this);
}

void Rigidbody::on_disable() {
  if (backend_.world) backend_.world->remove_body(*this);
  if (Runtime* rt = node().runtime()) rt->forget_step_body(*this);
}

void Rigidbody::on_destroy() {
  if (Runtime* rt = node().runtime()) rt->forget_step_body(*this);
}

// ---------------------------------------------------------------- drawing between steps

void Rigidbody::note_pose_before_step() { before_step_ = {node().position(), node().rotation()}; }

bool Rigidbody::note_pose_after_step() {
  after_step_ = {node().position(), node().rotation()};
  step_noted_ = true;
  return after_step_.position != before_step_.position || after_step_.rotation != before_step_.rotation;
}

void Rigidbody::drawn_pose(float fraction, vec3& position, quat& rotation) const {
  position = node().position();
  rotation = node().rotation();
  // Placed by code since the step (a reset, a start point): shown where it is.
  if (!step_noted_ || position != after_step_.position || rotation != after_step_.rotation) return;
  // At 0.25, a body that went from x = 0 to x = 4 is drawn at x = 1. Fractions outside 0..1 stop
  // at the ends.
  const float f = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  position = glm::mix(before_step_.position, after_step_.position, f);
  rotation = glm::slerp(before_step_.rotation, after_step_.rotation, f);  // the short way round
}

namespace {

// What carries the node from where its body stands to where the body is drawn.
bool step_carry(const Runtime& rt, const Node& n, mat4& carry, quat& turn) {
  const Rigidbody* rb = rt.moving_body_of(n);
  if (!rb) return false;
  vec3 p;
  quat q;
  rb->drawn_pose(rt.step_fraction(), p, q);
  const Node& b = rb->node();
  const vec3 at = b.position();
  // The rotation that takes the body's present orientation to the drawn one.
  turn = q * glm::inverse(b.rotation());
  // Read right to left: the body's origin goes to the world origin, turns there, then lands at the
  // drawn position. With no turn, a body at x = 4 drawn at x = 3 carries a node at x = 6 to x = 5.
  carry = glm::translate(mat4(1.0f), p) * glm::mat4_cast(turn) * glm::translate(mat4(1.0f), -at);
  return true;
}

}  // namespace

mat4 drawn_matrix(const Runtime& rt, const Node& n) {
  mat4 carry;
  quat turn;
  if (!step_carry(rt, n, carry, turn)) return n.world_matrix();
  return carry * n.world_matrix();
}

void drawn_pose(const Runtime& rt, const Node& n, vec3& position, quat& rotation) {
  mat4 carry;
  quat turn;
  position = n.position();
  rotation = n.rotation();
  if (!step_carry(rt, n, carry, turn)) return;
  position = vec3(carry * vec4(position, 1.0f));
  rotation = glm::normalize(turn * rotation);
}

}  // namespace eng
