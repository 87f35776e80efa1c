// Transforms and the Euler convention (R = Ry * Rx * Rz, readings in [0, 360),
// x in [-90, 90]): the machine controls test their limits against exactly
// these readings, so the seam at 0/360 and the flip past 90 about X matter.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "fixture.h"

using testing_fixture::World;

namespace {

bool same_rotation(const eng::quat& a, const eng::quat& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f; }

void expect_angles(const eng::vec3& got, const eng::vec3& want, const char* what) {
  for (int i = 0; i < 3; ++i) {
    // Compare on the circle: 359.9999 and 0 are neighbours.
    float d = std::fmod(std::abs(got[i] - want[i]), 360.0f);
    d = std::min(d, 360.0f - d);
    EXPECT_LT(d, 1e-3f) << what << " component " << i << ": got " << got[i] << " want " << want[i];
  }
}

TEST(Euler, ReadingsTable) {
  struct Row {
    eng::vec3 set;
    eng::vec3 read;
    const char* why;
  };
  const Row rows[] = {
      {{0, 0, 0}, {0, 0, 0}, "identity"},
      {{30, 45, 60}, {30, 45, 60}, "plain angles read back as set"},
      {{-10, 0, 0}, {350, 0, 0}, "negative X reads in [0, 360)"},
      {{0, -90, 0}, {0, 270, 0}, "negative Y wraps"},
      {{0, 0, -0.5f}, {0, 0, 359.5f}, "just below the seam"},
      {{0, 0, 360}, {0, 0, 0}, "a full turn reads 0"},
      {{0, 0, 720.25f}, {0, 0, 0.25f}, "two turns and a bit"},
      {{89, 10, 20}, {89, 10, 20}, "near the top, still direct"},
      {{100, 0, 0}, {80, 180, 180}, "past 90 about X: flips, same orientation"},
      {{180, 0, 0}, {0, 180, 180}, "upside down"},
      {{270, 0, 0}, {270, 0, 0}, "-90 about X reads 270"},
      {{-45, 30, 0}, {315, 30, 0}, "pitched down with a heading"},
  };
  for (const Row& r : rows) {
    const eng::quat q = eng::quat_from_euler_deg(r.set);
    const eng::vec3 got = eng::euler_deg_from_quat(q);
    expect_angles(got, r.read, r.why);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(got[i], 0.0f) << r.why;
      EXPECT_LT(got[i], 360.0f) << r.why;
    }
    // The reading describes the same orientation.
    EXPECT_TRUE(same_rotation(eng::quat_from_euler_deg(got), q)) << r.why;
  }
}

TEST(Euler, CompositionOrderIsZThenXThenY) {
  // Turning Z first, then X, then Y, about the fixed axes.
  const eng::quat q = eng::quat_from_euler_deg({90, 90, 0});
  // Ry(90)*Rx(90): the local +Z axis ends up pointing down (-Y).
  const eng::vec3 fwd = q * eng::vec3(0, 0, 1);
  EXPECT_TRUE(glm::all(glm::epsilonEqual(fwd, eng::vec3(0, -1, 0), 1e-5f)));
  // And +X ends up at -Z.
  const eng::vec3 right = q * eng::vec3(1, 0, 0);
  EXPECT_TRUE(glm::all(glm::epsilonEqual(right, eng::vec3(0, 0, -1), 1e-5f)));
}

TEST(Euler, TurningAboutOwnXAcrossTheTopStaysContinuousInOrientation) {
  World w;
  eng::Node* n = nullptr;
  w.load("S", [&](eng::Scene& s) { n = &s.create("Arm"); });
  // Small steps about the node's own X, as a boom would move.
  for (int i = 0; i < 100; ++i) n->rotate_local({1, 0, 0}, 1.0f);
  expect_angles(n->local_euler(), {80, 180, 180}, "100 one-degree steps about X");
  for (int i = 0; i < 100; ++i) n->rotate_local({1, 0, 0}, -1.0f);
  expect_angles(n->local_euler(), {0, 0, 0}, "and back");
}

TEST(Transform, WorldAndLocalThroughAParent) {
  World w;
  eng::Node *parent = nullptr, *child = nullptr;
  w.load("S", [&](eng::Scene& s) {
    parent = &s.create("P");
    child = &parent->add_child("C");
  });
  parent->set_local_position({10, 0, 0});
  parent->set_local_euler({0, 90, 0});
  parent->set_local_scale({2, 2, 2});
  child->set_local_position({0, 0, 1});
  // +Z of a parent turned 90 about Y is +X; scaled by 2.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(child->position(), eng::vec3(12, 0, 0), 1e-5f)));
  child->set_position({10, 5, 0});
  EXPECT_TRUE(glm::all(glm::epsilonEqual(child->local_position(), eng::vec3(0, 2.5f, 0), 1e-5f)));
  const eng::quat world = eng::quat_from_euler_deg({0, 45, 0});
  child->set_rotation(world);
  EXPECT_TRUE(same_rotation(child->rotation(), world));
  expect_angles(child->local_euler(), {0, 315, 0}, "local is world less the parent's turn");
}

TEST(Transform, MoveAlongOwnAxesAndTurnAboutOwnAxes) {
  World w;
  eng::Node* n = nullptr;
  w.load("S", [&](eng::Scene& s) { n = &s.create("N"); });
  n->set_local_euler({0, 90, 0});
  n->translate_local({0, 0, 2});  // forward is +X now
  EXPECT_TRUE(glm::all(glm::epsilonEqual(n->position(), eng::vec3(2, 0, 0), 1e-5f)));
  n->rotate_local({0, 0, 1}, 90.0f);  // about its own Z (world X)
  expect_angles(n->local_euler(), {0, 90, 90}, "own Z after a heading");
  EXPECT_TRUE(glm::all(glm::epsilonEqual(n->up(), eng::vec3(0, 0, 1), 1e-5f)));
}

}  // namespace
