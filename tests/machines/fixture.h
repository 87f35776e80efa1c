#pragma once
// A yard for the controller tests: a runtime with a Bullet world, a scene
// whose parts, sliders and controller a test builds, keys held through the
// input model and frames of a fixed time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "machines/controllers.h"
#include "physics/physics_fixture.h"

namespace yard_test {

struct Yard : physics_fixture::PhysicsWorld {
  // Builds a scene with `build` and runs its start phase (slider preparation).
  void open(std::function<void(eng::Scene&)> build) {
    load("Yard", std::move(build));
    rt->run_start_phase();
  }
  eng::Node& node(const std::string& name) {
    eng::Node* n = rt->find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
  }
  void hold(int code) { input.key_down(code); }
  void release(int code) { input.key_up(code); }
  void frame(double dt = 1.0 / 60.0) { rt->frame(dt); }
  float x(const std::string& n) { return node(n).local_euler().x; }
  float y(const std::string& n) { return node(n).local_euler().y; }
  std::size_t logged(const std::string& text) const { return eng::Log::instance().count_containing(text); }
};

// A part: a root node with an Euler pose.
inline eng::Node& part(eng::Scene& s, const std::string& name, eng::vec3 euler) {
  eng::Node& n = s.create(name);
  n.set_local_euler(euler);
  return n;
}

inline eng::Slider& slider(eng::Scene& s, const std::string& name, float lo = 0, float hi = 1, float v = 0.5f) {
  auto& sl = s.create(name).add<eng::Slider>();
  sl.set_range(lo, hi);
  sl.set_value(v);
  return sl;
}

// Angles compare around the circle.
inline float circle_gap(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}
#define EXPECT_ANGLE(actual, expected) EXPECT_LT(yard_test::circle_gap((actual), (expected)), 0.01f) << (actual)

}  // namespace yard_test
