// The Bullet backend: bodies and the ground, transform sync both ways,
// constraints, trigger stays, collision begins and determinism.
#include <gtest/gtest.h>

#include <vector>

#include "physics_fixture.h"

using physics_fixture::PhysicsWorld;
using eng::vec3;

namespace {

// Counts stays per other collider node name.
struct StayCounter : eng::Component {
  // One entry per call, in the order of the calls, so the size is the total of stays and the index
  // shows their order within a step.
  std::vector<std::string> seen;
  void on_trigger_stay(eng::Collider& other) override { seen.push_back(other.node().name()); }
};

struct BeginRecorder : eng::Component {
  struct Entry {
    std::string other, this_collider, other_collider;
    vec3 relative_velocity;
    std::size_t contacts;
    vec3 normal;
  };
  std::vector<Entry> hits;
  // Keeps the colliders and normal of the first contact only, while contacts counts them all.
  // Reading front() needs a begin that carries at least one contact.
  void on_collision_begin(const eng::Collision& c) override {
    hits.push_back({c.node->name(),
                    c.contacts.front().this_collider->node().name(),
                    c.contacts.front().other_collider->node().name(),
                    c.relative_velocity,
                    c.contacts.size(),
                    c.contacts.front().normal});
  }
};

TEST(BulletWorld, BoxComesToRestOnTheGround) {
  PhysicsWorld w;
  eng::Node* box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    box = &physics_fixture::box_body(s, "Box", {0, 2.0f, 0});
  });
  w.seconds(3.0);
  EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box->position().x, 0.0f, 1e-3f);
  auto* rb = box->get<eng::Rigidbody>();
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  // The ground has a collider but no Rigidbody, so it counts as a collider and not as a body.
  EXPECT_EQ(w.world.body_count(), 1);
  EXPECT_EQ(w.world.collider_count(), 2);
}

TEST(BulletWorld, NodeMovedByCodeTeleportsBodyAndKeepsVelocity) {
  PhysicsWorld w;
  eng::Node* box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    box = &physics_fixture::box_body(s, "Box", {0, 10.0f, 0});
    // Without gravity the expected positions are just velocity times time, and y can be checked to
    // stay put.
    box->get<eng::Rigidbody>()->set_use_gravity(false);
  });
  auto* rb = box->get<eng::Rigidbody>();
  rb->set_velocity({1.0f, 0, 0});
  w.steps(5);
  // 1 unit/s over 5 steps gives 0.1, which makes a step 0.02 s.
  EXPECT_NEAR(box->position().x, 0.1f, 1e-4f);
  box->set_position({20.0f, 3.0f, -4.0f});
  w.steps(1);
  // The step starts from the placed position and still applies the old velocity: 20 + 1 * 0.02. A
  // lost velocity would give 20, a lost move 0.12.
  EXPECT_NEAR(box->position().x, 20.02f, 1e-4f);
  EXPECT_NEAR(box->position().y, 3.0f, 1e-5f);
  EXPECT_NEAR(box->position().z, -4.0f, 1e-5f);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
  // The mover may stop it.
  box->set_position({0, 3.0f, 0});
  rb->set_velocity(vec3(0));
  w.steps(3);
  EXPECT_NEAR(box->position().x, 0.0f, 1e-6f);
}

TEST(BulletWorld, KinematicBodyFollowsItsNodeAndPushesOthers) {
  PhysicsWorld w;
  eng::Node *pusher = nullptr, *box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    pusher = &physics_fixture::box_body(s, "Pusher", {-3.0f, 0.5f, 0});
    pusher->get<eng::Rigidbody>()->set_kinematic(true);
    box = &physics_fixture::box_body(s, "Box", {0, 0.5f, 0});
  });
  for (int i = 0; i < 100; ++i) {
    // Moving and stepping alternate, so the pusher meets the box in slices of 0.05 and never jumps
    // past it. 100 moves take it from -3 to 2.
    pusher->set_position(pusher->position() + vec3(0.05f, 0, 0));
    w.steps(1);
  }
  EXPECT_NEAR(pusher->position().x, 2.0f, 1e-4f);  // only code moves it
  EXPECT_GT(box->position().x, 2.4f);  // pushed ahead of it
}

TEST(BulletWorld, ConstraintMaskFreezesAxes) {
  struct Row {
    std::int32_t mask;
    bool moves_x, falls;
  };
  const Row rows[] = {
      {eng::Rigidbody::kNone, true, true},  // free
      {eng::Rigidbody::kFreezePositionY, true, false},  // slides but does not fall
      {eng::Rigidbody::kFreezePositionX, false, true},  // falls but does not slide
      {eng::Rigidbody::kFreezeAll, false, false},  // 126: held in place
  };
  for (const Row& r : rows) {
    // Each row gets a new world, so no mask, velocity or pose carries over from the row before.
    PhysicsWorld w;
    eng::Node* box = nullptr;
    w.load("T", [&](eng::Scene& s) { box = &physics_fixture::box_body(s, "Box", {0, 10.0f, 0}); });
    auto* rb = box->get<eng::Rigidbody>();
    rb->set_constraints(r.mask);
    // In half a second a free box slides 1 unit and falls about 1.2, so the limits of 0.5 are well
    // clear of both the moving and the frozen result.
    rb->set_velocity({2.0f, 0, 0});
    w.seconds(0.5);
    EXPECT_EQ(box->position().x > 0.5f, r.moves_x) << "mask " << r.mask;
    EXPECT_EQ(box->position().y < 9.5f, r.falls) << "mask " << r.mask;
    EXPECT_EQ(rb->constraints(), r.mask);
  }
}

TEST(BulletWorld, TriggerStayOncePerStayingColliderPerStep) {
  PhysicsWorld w;
  StayCounter* counter = nullptr;
  eng::Node* twin = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    eng::Node& bay = s.create("Bay");
    bay.set_local_position({0, 1.0f, 0});
    // The bay reaches 3 units to each side of its node along x and z; the half-out case below
    // depends on that edge.
    eng::add_trigger_box(bay, {6.0f, 2.0f, 6.0f});
    counter = &bay.add<StayCounter>();
    // One body, two colliders on child nodes, both inside the bay.
    twin = &s.create("Twin");
    twin->set_local_position({0, 0.5f, 0});
    // The body sits on the parent and the colliders on the children, so this tells a stay per
    // collider from a stay per body.
    twin->add<eng::Rigidbody>();
    eng::add_box_collider(twin->add_child("Front"), vec3(1.0f), {0, 0, 1.0f});
    eng::add_box_collider(twin->add_child("Back"), vec3(1.0f), {0, 0, -1.0f});
    // A single body well outside.
    physics_fixture::box_body(s, "Away", {20.0f, 0.5f, 0});
    // A static collider inside the bay is never reported.
    eng::add_box_collider(s.create("Kerb"), vec3(0.5f));
  });
  w.steps(10);
  // Two colliders over ten steps. It is an ASSERT because the checks below index into the list.
  ASSERT_EQ(counter->seen.size(), 20u);
  int front = 0, back = 0;
  // Any name other than "Front" is counted as back, so a stray report from Kerb or Away would push
  // that count above 10.
  for (auto& n : counter->seen) (n == "Front" ? front : back) += 1;
  EXPECT_EQ(front, 10);
  EXPECT_EQ(back, 10);
  EXPECT_EQ(counter->seen[0], "Front");  // registration order within a step
  EXPECT_EQ(counter->seen[1], "Back");

  // Frozen time runs no physics step, so no stays.
  w.rt->set_time_scale(0.0f);
  w.steps(10);
  EXPECT_EQ(counter->seen.size(), 20u);
  w.rt->set_time_scale(1.0f);

  // Half out: only the collider still inside counts.
  twin->set_position({3.8f, 0.5f, 0});
  // The turn swings the offsets of 1 along z onto x: Front's centre goes to 4.8 and Back's to 2.8.
  // Being 1 wide, Back covers 2.3 to 3.3 and still crosses the bay's edge at 3, while Front begins
  // at 4.3.
  twin->set_rotation(eng::quat_from_euler_deg({0, 90.0f, 0}));  // Front now towards +x
  w.steps(1);
  ASSERT_EQ(counter->seen.size(), 21u);
  EXPECT_EQ(counter->seen.back(), "Back");

  // Gone: nothing.
  twin->set_position({30.0f, 0.5f, 0});
  w.steps(3);
  EXPECT_EQ(counter->seen.size(), 21u);
}

TEST(BulletWorld, CollisionBeginOnceWithVelocityBeforeTheImpact) {
  PhysicsWorld w;
  BeginRecorder *mover_rec = nullptr, *wall_rec = nullptr;
  eng::Node* mover = nullptr;
  w.load("T", [&](eng::Scene& s) {
    mover = &physics_fixture::box_body(s, "Mover", {0, 0, 0});
    mover->get<eng::Rigidbody>()->set_use_gravity(false);
    mover->set_tag("Props");
    mover_rec = &mover->add<BeginRecorder>();
    eng::Node& wall = s.create("Wall");
    wall.set_local_position({3.0f, 0, 0});
    // There is no Rigidbody here, so this is a static side; the recorder on it shows that such a
    // node is told of the collision too.
    eng::add_box_collider(wall, {1.0f, 4.0f, 4.0f});
    wall_rec = &wall.add<BeginRecorder>();
  });
  mover->get<eng::Rigidbody>()->set_velocity({10.0f, 0, 0});
  // One second of stepping. At 10 units/s the wall is reached early, and the remaining steps would
  // expose a second begin from the rebound.
  w.steps(50);
  ASSERT_EQ(mover_rec->hits.size(), 1u);
  ASSERT_EQ(wall_rec->hits.size(), 1u);
  EXPECT_EQ(mover_rec->hits[0].other, "Wall");
  EXPECT_EQ(mover_rec->hits[0].this_collider, "Mover");
  EXPECT_EQ(mover_rec->hits[0].other_collider, "Wall");
  EXPECT_GE(mover_rec->hits[0].contacts, 1u);
  EXPECT_NEAR(glm::length(mover_rec->hits[0].relative_velocity), 10.0f, 1e-4f);
  EXPECT_NEAR(mover_rec->hits[0].normal.x, -1.0f, 1e-3f);  // from the wall towards the mover
  EXPECT_EQ(wall_rec->hits[0].other, "Mover");
  // Relative velocity is the other side's minus one's own: for the wall, 10 - 0 = 10 along x. The
  // normal likewise points from the other side towards the receiver, so its sign flips between the
  // two reports.
  EXPECT_NEAR(wall_rec->hits[0].relative_velocity.x, 10.0f, 1e-4f);
  EXPECT_NEAR(wall_rec->hits[0].normal.x, 1.0f, 1e-3f);
}

// A box falling from 5.1 m meets the ground at about 10 m/s; the report
// gives that speed, not the rebound or rest after the solver.
TEST(BulletWorld, FallingImpactReportsTheSpeedOfArrival) {
  PhysicsWorld w;
  BeginRecorder* rec = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    rec = &physics_fixture::box_body(s, "Box", {0, 5.6f, 0}).add<BeginRecorder>();
  });
  // The fall takes about 1.02 s, so nearly a second is left in which a bounce could wrongly report
  // a second begin.
  w.seconds(2.0);
  ASSERT_EQ(rec->hits.size(), 1u);
  // Gravity adds about 0.2 m/s in one step, so the tolerance covers where within a step the
  // contact is found.
  EXPECT_NEAR(rec->hits[0].relative_velocity.y, 10.0f, 0.25f);  // the ground rises towards the box
  EXPECT_NEAR(rec->hits[0].normal.y, 1.0f, 1e-3f);
}

TEST(BulletWorld, RestingContactBeginsOnce) {
  PhysicsWorld w;
  BeginRecorder* rec = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    auto& b = physics_fixture::box_body(s, "Box", {0, 1.0f, 0});
    rec = &b.add<BeginRecorder>();
  });
  // The box drops only half a unit and then lies there for most of these 200 steps, during which
  // the lasting contact must not begin anew.
  w.seconds(4.0);
  ASSERT_EQ(rec->hits.size(), 1u);
  EXPECT_EQ(rec->hits[0].other, "Ground");
}

TEST(BulletWorld, SceneLoadRemovesEveryBodyAndDisabledCollidersLeave) {
  PhysicsWorld w;
  eng::Node* box = nullptr;
  w.load("A", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    box = &physics_fixture::box_body(s, "Box", {0, 3.0f, 0});
  });
  w.steps(2);
  EXPECT_EQ(w.world.body_count(), 1);
  box->set_active(false);
  // The counts are read with no step in between: switching a node off takes its body and collider
  // out at once. The collider left is the ground's.
  EXPECT_EQ(w.world.body_count(), 0);
  EXPECT_EQ(w.world.collider_count(), 1);
  const float y = box->position().y;
  w.steps(10);
  EXPECT_EQ(box->position().y, y);  // a disabled body does not move
  box->set_active(true);
  w.steps(10);
  EXPECT_LT(box->position().y, y);
  // The box pointer belongs to scene A and is not used after this load.
  w.load("B", [](eng::Scene& s) { s.create("Empty"); });
  EXPECT_EQ(w.world.body_count(), 0);
  EXPECT_EQ(w.world.collider_count(), 0);
  // Nothing is checked afterwards; the emptied world just has to step without trouble.
  w.steps(5);
}

// The same scene and steps give bit-identical poses.
TEST(BulletWorld, DeterministicPile) {
  // Each call builds its own world and returns plain numbers, so the two runs share no state.
  auto run = [] {
    PhysicsWorld w;
    std::vector<eng::Node*> boxes;
    w.load("Pile", [&](eng::Scene& s) {
      physics_fixture::ground(s);
      for (int i = 0; i < 24; ++i) {
        // The offsets repeat every 5 boxes in x and every 3 in z, so the stack is uneven and
        // topples into many contacts. Box 7 starts at (0.6, 8.7, 0.2).
        auto& b = physics_fixture::box_body(
            s,
            "B" + std::to_string(i),
            {0.3f * static_cast<float>(i % 5), 1.0f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 3)});
        b.set_local_euler({7.0f * static_cast<float>(i), 13.0f * static_cast<float>(i), 0});
        boxes.push_back(&b);
      }
    });
    std::vector<float> out;
    for (int f = 0; f < 200; ++f) {
      w.steps(1);
      // Samples after steps 20, 40 and so on up to 200: ten samples of 24 boxes with 7 floats
      // each, 1680 values in all.
      if (f % 20 == 19)
        for (auto* b : boxes) {
          const vec3 p = b->position();
          const eng::quat q = b->rotation();
          out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
    }
    return out;
  };
  const auto a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  // Compared exactly, without a tolerance, and stopped at the first difference. Its index leads
  // back to the box: value 500 is in the third sample (500 / 168 = 2, remainder 164), box 23, q.w.
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "value " << i;
}

}  // namespace

namespace {

// Every shape kind rests on a static triangle-mesh ground at its own half height.
TEST(BulletWorld, ShapesRestOnATriangleMeshGround) {
  struct Row {
    const char* name;
    eng::Collider::Shape shape;
    float rest_y;  // of the node's origin
  };
  const Row rows[] = {
      {"box", eng::Collider::Shape::Box, 0.5f},  // size 1
      {"sphere", eng::Collider::Shape::Sphere, 0.5f},  // radius 0.5
      {"capsule", eng::Collider::Shape::Capsule, 1.0f},  // height 2, standing
      {"hull", eng::Collider::Shape::ConvexHull, 0.25f},  // a flat slab 0.5 high
  };
  for (const Row& r : rows) {
    PhysicsWorld w;
    eng::Node* body = nullptr;
    w.load("T", [&](eng::Scene& s) {
      auto& g = s.create("Road");
      auto& mesh = g.add<eng::Collider>();
      mesh.shape = eng::Collider::Shape::Mesh;
      mesh.points = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
      // Both triangles are wound so that their right-handed normal points up, towards the falling
      // bodies.
      mesh.indices = {0, 2, 1, 0, 3, 2};
      body = &s.create(r.name);
      body->set_local_position({0, 3.0f, 0});
      auto& rb = body->add<eng::Rigidbody>();
      rb.set_constraints(eng::Rigidbody::kFreezeRotation);  // the capsule stays upright
      auto& c = body->add<eng::Collider>();
      // The dimensions below are set for every row, whatever its shape, so rest_y shows which of
      // them the shape uses.
      c.shape = r.shape;
      c.radius = 0.5f;
      // The height includes the round ends: a standing capsule rests at 2 / 2 = 1. If the radius
      // came on top, it would rest at 1.5.
      c.height = 2.0f;
      c.points = {{-1, -0.25f, -1},
                  {1, -0.25f, -1},
                  {1, -0.25f, 1},
                  {-1, -0.25f, 1},
                  {-1, 0.25f, -1},
                  {1, 0.25f, -1},
                  {1, 0.25f, 1},
                  {-1, 0.25f, 1}};
    });
    w.seconds(3.0);
    EXPECT_NEAR(body->position().y, r.rest_y, 0.06f) << r.name;
  }
}

TEST(BulletWorld, BadMeshIndicesAreReportedWithTheNode) {
  PhysicsWorld w;
  w.load("T", [&](eng::Scene& s) {
    // The collider sits on a child so that the message has to give the whole path, not just the
    // node's name.
    auto& road = s.create("Road").add_child("Broken");
    auto& c = road.add<eng::Collider>();
    c.shape = eng::Collider::Shape::Mesh;
    c.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // With three points the valid indices are 0 to 2, so 7 is out of range.
    c.indices = {0, 1, 7};
  });
  w.steps(1);
  EXPECT_EQ(eng::Log::instance().count_containing("\"Road/Broken\": triangle index out of range"), 1u);
}

}  // namespace

namespace {

// A static collider follows its node, also when only an ancestor moves.
TEST(BulletWorld, StaticColliderFollowsAMovedAncestor) {
  PhysicsWorld w;
  eng::Node *level = nullptr, *box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    level = &s.create("Level");
    // The offset of -0.5 puts the top of the 1 unit thick platform at y = 0, so the box rests at
    // 0.5.
    eng::add_box_collider(level->add_child("Platform"), {4.0f, 1.0f, 4.0f}, {0, -0.5f, 0});
    box = &physics_fixture::box_body(s, "Box", {0, 1.0f, 0});
  });
  w.seconds(1.0);
  EXPECT_NEAR(box->position().y, 0.5f, 0.02f);  // resting on the platform
  // Platform's own local position stays the same; only its world position changes. The box,
  // already at rest, must also start to fall once its support is gone.
  level->set_local_position({50.0f, 0, 0});  // the platform leaves with its level
  w.seconds(1.0);
  EXPECT_LT(box->position().y, -2.0f);
  box->set_position({50.0f, 3.0f, 0});
  // Placing a body keeps its velocity, so the speed gained in the fall has to be cleared or the
  // box would hit the platform with it.
  box->get<eng::Rigidbody>()->set_velocity(eng::vec3(0));
  w.seconds(2.0);
  EXPECT_NEAR(box->position().y, 0.5f, 0.02f);  // found it again there
}

}  // namespace
