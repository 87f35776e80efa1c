// The point joint: a body held to a point swings about it at a fixed
// distance, follows an anchor node that moves, lets go when disabled, and
// does nothing (keeping its settings) without a physics world.
#include <gtest/gtest.h>

#include "common/test_world.h"
#include "engine/physics/joint.h"
#include "engine/physics/null_world.h"
#include "physics_fixture.h"

namespace {

using eng::vec3;
using physics_fixture::PhysicsWorld;

struct Pendulum {
  eng::Node* bob = nullptr;
  eng::Node* anchor = nullptr;
  eng::PointJoint* joint = nullptr;
};

// A bob 3 units out to the side of its anchor at (0, 10, 0), held at 3 units.
Pendulum hang(eng::Scene& s) {
  Pendulum p;
  p.anchor = &s.create("Anchor");
  p.anchor->set_local_position({0, 10, 0});
  p.bob = &physics_fixture::box_body(s, "Bob", {3, 10, 0});
  p.joint = &p.bob->add<eng::PointJoint>();
  p.joint->anchor = p.anchor;
  p.joint->pivot = {-3, 0, 0};  // the anchor, seen from the bob
  return p;
}

TEST(PointJoint, HeldBodySwingsAtItsDistanceAndNeverFalls) {
  PhysicsWorld w;
  Pendulum p;
  w.load("T", [&](eng::Scene& s) { p = hang(s); });
  EXPECT_EQ(w.world.joint_count(), 1);
  float lowest = 100, highest_x = -100, lowest_x = 100;
  for (int i = 0; i < 300; ++i) {
    w.steps(1);
    const vec3 at = p.bob->position();
    // The pivot on the bob stays on the anchor (within the solver's slack).
    const vec3 held = at + p.bob->rotation() * p.joint->pivot;
    ASSERT_LT(glm::length(held - vec3(0, 10, 0)), 0.1f) << "step " << i;
    lowest = std::min(lowest, at.y);
    highest_x = std::max(highest_x, at.x);
    lowest_x = std::min(lowest_x, at.x);
  }
  EXPECT_GT(lowest, 6.5f);  // it hangs, it does not fall
  EXPECT_LT(lowest_x, -2.0f);  // and swings through to the other side
  EXPECT_GT(highest_x, 2.0f);
}

TEST(PointJoint, FollowsItsAnchorAndLetsGoWhenDisabled) {
  PhysicsWorld w;
  Pendulum p;
  w.load("T", [&](eng::Scene& s) { p = hang(s); });
  p.bob->get<eng::Rigidbody>()->set_angular_drag(0.9f);
  p.bob->get<eng::Rigidbody>()->set_drag(0.9f);
  w.seconds(6);
  // Hanging still below the anchor, then the anchor moves 4 units along X.
  EXPECT_NEAR(p.bob->position().x, 0, 0.2f);
  p.anchor->set_local_position({4, 10, 0});
  w.seconds(8);
  EXPECT_NEAR(p.bob->position().x, 4, 0.3f);
  EXPECT_NEAR(p.bob->position().y, 7, 0.3f);
  // Disabled, the joint leaves the world and the body falls.
  p.bob->get<eng::Rigidbody>()->set_drag(0);
  p.joint->set_enabled(false);
  EXPECT_EQ(w.world.joint_count(), 0);
  w.seconds(0.5);
  EXPECT_LT(p.bob->position().y, 6.0f);
  // Enabled again, it holds the body where its pivot says: at the anchor's distance.
  p.bob->get<eng::Rigidbody>()->set_velocity(vec3(0));
  p.joint->pivot = glm::inverse(p.bob->rotation()) * (vec3(4, 10, 0) - p.bob->position());
  p.joint->set_enabled(true);
  const float length = glm::length(p.joint->pivot);
  w.seconds(2);
  EXPECT_NEAR(glm::length(p.bob->position() - vec3(4, 10, 0)), length, 0.1f);
}

TEST(PointJoint, RemovedWithItsBodyAndTheScene) {
  PhysicsWorld w;
  Pendulum p;
  w.load("T", [&](eng::Scene& s) { p = hang(s); });
  w.steps(3);
  // Its body leaves: the joint stays registered but idle, and the world steps on.
  p.bob->get<eng::Rigidbody>()->set_enabled(false);
  w.steps(3);
  EXPECT_EQ(w.world.joint_count(), 1);
  p.bob->get<eng::Rigidbody>()->set_enabled(true);
  w.steps(10);
  EXPECT_GT(p.bob->position().y, 6.5f);
  w.load("Empty", [](eng::Scene&) {});
  w.steps(1);
  EXPECT_EQ(w.world.joint_count(), 0);
  EXPECT_EQ(w.world.body_count(), 0);
}

TEST(PointJoint, WithoutAPhysicsWorldItKeepsItsSettingsAndDoesNothing) {
  test_world::TestWorld w;  // no physics world
  Pendulum p;
  w.load("T", [&](eng::Scene& s) { p = hang(s); });
  w.frames(30);
  EXPECT_EQ(p.joint->backend_world, nullptr);
  EXPECT_EQ(p.joint->pivot, vec3(-3, 0, 0));
  EXPECT_EQ(p.bob->position(), vec3(3, 10, 0));
  EXPECT_EQ(p.joint->world_anchor(), vec3(0, 10, 0));
}

// The null backend keeps the joint registered and moves nothing.
TEST(PointJoint, TheNullWorldRegistersItAndHoldsNothing) {
  eng::NullWorld null;
  test_world::TestWorld w(&null);
  Pendulum p;
  w.load("T", [&](eng::Scene& s) { p = hang(s); });
  w.frames(30);
  EXPECT_EQ(null.joint_count(), 1);
  EXPECT_EQ(p.joint->backend_world, &null);
  EXPECT_EQ(p.bob->position(), vec3(3, 10, 0));
  p.joint->set_enabled(false);
  EXPECT_EQ(null.joint_count(), 0);
  EXPECT_EQ(p.joint->backend_world, nullptr);
}

}  // namespace
