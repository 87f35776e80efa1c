// The null backend keeps registrations and simulates nothing; the Bullet
// backend's vehicles live with their chassis' registration.
#include <gtest/gtest.h>

#include <memory>

#include "common/test_world.h"
#include "engine/physics/null_world.h"
#include "physics_fixture.h"

using eng::vec3;

namespace {

struct NullHolder {
  eng::NullWorld world;
};
struct NullRun : NullHolder, test_world::TestWorld {
  NullRun() : test_world::TestWorld(&world) {}
};

TEST(NullWorld, KeepsRegistrationsAndStepsNothing) {
  NullRun w;
  eng::Node* box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    box = &physics_fixture::box_body(s, "Box", {0, 3.0f, 0});
  });
  EXPECT_EQ(w.world.body_count(), 1);
  EXPECT_EQ(w.world.collider_count(), 2);
  auto* rb = box->get<eng::Rigidbody>();
  const eng::PhysicsId id = w.world.body_id(*rb);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(w.world.body(id), rb);
  w.frames(30, eng::Runtime::kFixedStep);
  EXPECT_EQ(w.world.steps(), 30u);
  EXPECT_EQ(box->position().y, 3.0f);
  EXPECT_TRUE(w.world.trigger_stays().empty());
  EXPECT_TRUE(w.world.collision_begins().empty());
  EXPECT_FALSE(w.world.supports_vehicles());
  EXPECT_EQ(w.world.create_vehicle(*rb, {}), nullptr);

  box->set_active(false);
  EXPECT_EQ(w.world.body_count(), 0);
  EXPECT_EQ(w.world.collider_count(), 1);
  EXPECT_EQ(w.world.body(id), nullptr);
  box->set_active(true);
  EXPECT_EQ(w.world.body_count(), 1);
  EXPECT_NE(w.world.body_id(*rb), id);  // a new registration, a new id
  w.load("Empty", [](eng::Scene& s) { s.create("Nothing"); });
  EXPECT_EQ(w.world.body_count(), 0);
  EXPECT_EQ(w.world.collider_count(), 0);
}

eng::PhysicsVehicleSettings four_wheels() {
  eng::PhysicsVehicleSettings s;
  for (float x : {-0.8f, 0.8f})
    for (float z : {-1.3f, 1.3f}) s.wheels.push_back({{x, 0.3f, z}, 0.35f, z > 0});
  s.max_suspension_force = 60000.0f;
  return s;
}

// Vehicles need a simulated chassis, stop for good when it leaves the world,
// and may outlive the world itself.
TEST(BulletVehicle, LivesWithItsChassisAndMayOutliveTheWorld) {
  std::unique_ptr<eng::PhysicsVehicle> outlives;
  {
    physics_fixture::PhysicsWorld w;
    eng::Node *car = nullptr, *bare = nullptr;
    w.load("T", [&](eng::Scene& s) {
      physics_fixture::ground(s);
      car = &physics_fixture::box_body(s, "Car", {0, 0.7f, 0}, 800.0f, {1.8f, 0.6f, 3.6f});
      car->get<eng::Rigidbody>()->set_can_sleep(false);
      bare = &s.create("Bare");
      bare->add<eng::Rigidbody>();  // no collider: not simulated
    });
    EXPECT_TRUE(w.world.supports_vehicles());
    EXPECT_EQ(w.world.create_vehicle(*bare->get<eng::Rigidbody>(), four_wheels()), nullptr);
    auto v = w.world.create_vehicle(*car->get<eng::Rigidbody>(), four_wheels());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->valid());
    EXPECT_EQ(v->wheel_count(), 4);
    w.seconds(1.0);
    // Resting on its springs: each hub hangs below its mount, within the travel.
    for (int i = 0; i < 4; ++i) {
      EXPECT_LT(v->wheel_hub(i).y, 0.3f);
      EXPECT_GT(v->wheel_hub(i).y, 0.3f - 0.3f - 0.21f);
    }
    EXPECT_NEAR(v->forward_speed(), 0.0f, 0.05f);
    for (int i = 0; i < 4; ++i) v->set_engine_force(i, 1500.0f);
    v->set_engine_force(7, 1e9f);  // out of range: ignored
    w.seconds(1.0);
    EXPECT_GT(v->forward_speed(), 1.0f);
    EXPECT_GT(car->position().z, 0.5f);

    car->set_active(false);
    EXPECT_FALSE(v->valid());
    car->set_active(true);
    EXPECT_FALSE(v->valid());  // a new registration needs a new vehicle
    outlives = w.world.create_vehicle(*car->get<eng::Rigidbody>(), four_wheels());
    ASSERT_NE(outlives, nullptr);
    EXPECT_TRUE(outlives->valid());
    v.reset();
    w.steps(5);
  }
  EXPECT_FALSE(outlives->valid());
  EXPECT_EQ(outlives->forward_speed(), 0.0f);
  outlives.reset();
}

}  // namespace
