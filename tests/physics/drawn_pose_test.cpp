// Drawing between physics steps: a body the last step moved is drawn the
// step fraction of the way from its pose before that step to its pose after
// it, and what rides on it is carried along; a body placed by code since the
// step, a node on no body, and everything while interpolation is off are
// drawn where they stand.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/node.h"
#include "physics_fixture.h"

namespace {

using eng::quat;
using eng::vec3;

struct Slider : physics_fixture::PhysicsWorld {
  eng::Node* box = nullptr;
  eng::Node* lamp = nullptr;  // rides on the box
  eng::Node* post = nullptr;  // on no body
  eng::Rigidbody* rb = nullptr;

  explicit Slider(bool interpolate) {
    load("Slide", [&](eng::Scene& s) {
      box = &physics_fixture::box_body(s, "Box", {0, 5, 0});
      lamp = &box->add_child("Lamp");
      lamp->set_local_position({0, 1, 0});
      post = &s.create("Post");
      post->set_local_position({3, 0, 0});
    });
    rb = box->get<eng::Rigidbody>();
    rb->set_use_gravity(false);
    rb->set_velocity({10, 0, 0});  // 0.2 m per step
    rb->set_angular_velocity({0, 1, 0});
    rt->set_interpolation(interpolate);
    steps(2);
  }
  vec3 drawn_at(const eng::Node& n) const { return vec3(eng::drawn_matrix(*rt, n)[3]); }
};

TEST(DrawnPose, BetweenTheLastTwoStepsByTheStepFraction) {
  Slider w(true);
  const vec3 after = w.box->position();
  const quat turned = w.box->rotation();
  w.rt->frame(eng::Runtime::kFixedStep);  // one more step
  const vec3 before = after;
  const vec3 now = w.box->position();
  ASSERT_GT(now.x - before.x, 0.1f);
  struct Row {
    double dt;  // a frame that runs no step
    float fraction;
  };
  for (Row r : {Row{0.005, 0.25f}, Row{0.01, 0.75f}}) {
    w.rt->frame(r.dt);
    EXPECT_NEAR(w.rt->step_fraction(), r.fraction, 1e-4f);
    const vec3 want = glm::mix(before, now, r.fraction);
    EXPECT_LT(glm::length(w.drawn_at(*w.box) - want), 1e-4f) << r.fraction;
    EXPECT_EQ(w.box->position(), now) << "drawing moves nothing";
  }
  // What rides on it is carried with it, turned as the body is drawn turned.
  vec3 p;
  quat q;
  eng::drawn_pose(*w.rt, *w.box, p, q);
  const quat step_turn = glm::slerp(turned, w.box->rotation(), 0.75f);
  EXPECT_GT(std::fabs(glm::dot(q, step_turn)), 0.99999f);
  EXPECT_LT(glm::length(w.drawn_at(*w.lamp) - (p + q * vec3(0, 1, 0))), 1e-4f);
  eng::drawn_pose(*w.rt, *w.lamp, p, q);
  EXPECT_LT(glm::length(p - w.drawn_at(*w.lamp)), 1e-5f);
  EXPECT_GT(std::fabs(glm::dot(q, step_turn)), 0.99999f);
  // A node on no body is drawn where it stands.
  EXPECT_EQ(eng::drawn_matrix(*w.rt, *w.post), w.post->world_matrix());
  // Placed by code since the step (a start point, a reset): drawn there, not between.
  w.box->set_position({-20, 1, 4});
  EXPECT_EQ(eng::drawn_matrix(*w.rt, *w.box), w.box->world_matrix());
  EXPECT_EQ(eng::drawn_matrix(*w.rt, *w.lamp), w.lamp->world_matrix());
  // The next step starts from the placed pose.
  w.rt->frame(0.005);  // a whole step in the accumulator: one step
  w.rt->frame(0.01);
  EXPECT_NEAR(w.rt->step_fraction(), 0.5f, 1e-4f);
  EXPECT_LT(glm::length(w.drawn_at(*w.box) - glm::mix(vec3(-20, 1, 4), w.box->position(), 0.5f)), 1e-4f);
}

TEST(DrawnPose, WhereItStandsWithoutInterpolationOrMotion) {
  Slider off(false);
  off.rt->frame(0.01);
  EXPECT_EQ(off.rt->step_fraction(), 1.0f);
  EXPECT_EQ(eng::drawn_matrix(*off.rt, *off.box), off.box->world_matrix());
  EXPECT_EQ(eng::drawn_matrix(*off.rt, *off.lamp), off.lamp->world_matrix());

  // A body at rest in the last step is drawn where it is.
  Slider still(true);
  still.rb->set_velocity({0, 0, 0});
  still.rb->set_angular_velocity({0, 0, 0});
  still.steps(1);
  still.rt->frame(0.01);
  const eng::mat4 drawn = eng::drawn_matrix(*still.rt, *still.lamp), stands = still.lamp->world_matrix();
  for (int c = 0; c < 4; ++c) EXPECT_LT(glm::length(drawn[c] - stands[c]), 1e-5f);

  // A body switched off between steps leaves the list (a destroyed one goes
  // the same way), and is back with the next step.
  Slider gone(true);
  gone.rt->frame(0.01);
  ASSERT_EQ(gone.rt->moving_body_of(*gone.lamp), gone.rb);
  gone.box->set_active(false);
  EXPECT_EQ(gone.rt->moving_body_of(*gone.lamp), nullptr);
  gone.box->set_active(true);
  gone.rt->frame(0.01);
  EXPECT_EQ(gone.rt->moving_body_of(*gone.lamp), gone.rb);
}

}  // namespace
