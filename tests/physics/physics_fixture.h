#pragma once
// A runtime with a Bullet world and helpers to build bodies; steps in whole
// physics steps (one frame of 0.02 s is exactly one step).
#include <functional>
#include <memory>
#include <string>

#include "common/test_world.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/settings_store.h"

namespace physics_fixture {

// The Bullet world is a base so that it outlives the runtime that steps it.
struct BulletHolder {
  eng::BulletWorld world;
};

struct PhysicsWorld : BulletHolder, test_world::TestWorld {
  PhysicsWorld() : test_world::TestWorld(&world) {}
  // Runs n frames of exactly one physics step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt->frame(eng::Runtime::kFixedStep);
  }
  void seconds(double s) { steps(static_cast<int>(s / eng::Runtime::kFixedStep + 0.5)); }
};

inline eng::Node& ground(eng::Scene& s, float half = 50.0f) {
  eng::Node& g = s.create("Ground");
  g.set_local_position({0, -0.5f, 0});
  eng::add_box_collider(g, {2 * half, 1.0f, 2 * half});
  return g;
}

inline eng::Node& box_body(eng::Scene& s,
                           const std::string& name,
                           const eng::vec3& pos,
                           float mass = 1.0f,
                           const eng::vec3& size = eng::vec3(1.0f)) {
  eng::Node& n = s.create(name);
  n.set_local_position(pos);
  auto& rb = n.add<eng::Rigidbody>();
  rb.set_mass(mass);
  eng::add_box_collider(n, size);
  return n;
}

}  // namespace physics_fixture
