#include "engine/physics/rigidbody.h"

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace eng {

void Rigidbody::set_mass(float m) {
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
void Rigidbody::add_force(const vec3& f) { backend_.pending_force += f; }

void Rigidbody::on_enable() {
  Runtime* rt = node().runtime();
  if (PhysicsWorld* w = rt ? rt->physics() : nullptr) w->add_body(*this);
}

void Rigidbody::on_disable() {
  if (backend_.world) backend_.world->remove_body(*this);
}

}  // namespace eng
