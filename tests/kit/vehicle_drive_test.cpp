// The driving model under scripted input: it accelerates through its gears,
// turns, brakes, stops and reverses, and does exactly the same in two runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/tunings.h"
#include "vehicle_fixture.h"

using vehicle_fixture::Yard;

namespace {

float yaw_of(eng::Node& n) {
  const eng::vec3 f = n.forward();
  return std::atan2(f.x, f.z);  // radians, + towards +X (right)
}

TEST(VehicleDrive, EachTypeAcceleratesTurnsBrakesAndStops) {
  struct Row {
    int type;
    float speed_after_4s;  // at least
  };
  const Row rows[] = {
      {0, 8.0f},  // auto-rickshaw: light but slow
      {1, 14.0f},  // jeep
      {2, 7.0f},  // bus: heavy
  };
  for (const Row& r : rows) {
    Yard y;
    y.build(test_tunings::of(r.type), 0);
    y.seconds(0.5);
    const eng::vec3 start = y.car().position();
    y.controls->drive(1.0f, 0.0f);
    y.seconds(4.0);
    EXPECT_GT(y.vehicle->forward_speed(), r.speed_after_4s) << r.type;
    EXPECT_GT(y.vehicle->gear(), 1) << r.type;  // shifted up on its own
    EXPECT_NEAR(y.car().position().x, start.x, 0.3f) << r.type;  // straight ahead
    EXPECT_GT(y.car().position().z, start.z + 15.0f) << r.type;

    // Full right at moderate throttle: heads right and stays upright.
    y.controls->drive(0.4f, 1.0f);
    y.seconds(2.0);
    EXPECT_GT(yaw_of(y.car()), 0.5f) << r.type;
    EXPECT_GT(y.car().position().x, start.x + 2.0f) << r.type;
    EXPECT_GT(y.car().up().y, 0.9f) << r.type;

    // Brake almost to a standstill, release, and it rolls to a stop and stays.
    y.controls->drive(0.0f, 0.0f, 1.0f);
    int guard = 0;
    while (y.vehicle->forward_speed() > 0.6f && ++guard < 1000) y.steps(1);
    EXPECT_LT(guard, 400) << r.type;  // within 8 s
    EXPECT_EQ(y.vehicle->gear(), 1) << r.type;
    y.controls->release();
    y.seconds(2.0);
    eng::vec3 v = y.car().get<eng::Rigidbody>()->velocity();
    v.y = 0;  // the springs' last push shows in the vertical velocity between steps
    EXPECT_LT(glm::length(v), 0.05f) << r.type;
    EXPECT_EQ(y.vehicle->gear(), 1) << r.type;
  }
}

TEST(VehicleDrive, BrakeAtStandstillReversesAndAcceleratorBrakesTheReverse) {
  Yard y;
  y.build(test_tunings::jeep(), 0);
  y.seconds(0.5);
  y.controls->drive(0.0f, 0.0f, 1.0f);
  y.seconds(2.0);
  EXPECT_EQ(y.vehicle->gear(), -1);
  EXPECT_LT(y.vehicle->forward_speed(), -2.0f);
  EXPECT_GE(y.vehicle->forward_speed(), -test_tunings::jeep().max_reverse_speed - 0.3f);
  EXPECT_LT(y.car().position().z, -1.0f);
  y.controls->drive(1.0f, 0.0f, 0.0f);  // brakes first, then drives forward
  y.seconds(0.3);
  EXPECT_EQ(y.vehicle->gear(), -1);
  y.seconds(2.0);
  EXPECT_EQ(y.vehicle->gear(), 1);
  EXPECT_GT(y.vehicle->forward_speed(), 1.0f);
}

TEST(VehicleDrive, SteeringNarrowsWithSpeedAndTheBusTurnsWider) {
  // Heading change per metre at walking pace, full lock.
  auto curvature = [](int type) {
    Yard y;
    y.build(test_tunings::of(type), 0);
    y.seconds(0.5);
    y.controls->drive(0.25f, 1.0f);
    y.seconds(1.0);
    const float yaw0 = yaw_of(y.car());
    const eng::vec3 p0 = y.car().position();
    float travelled = 0;
    eng::vec3 last = p0;
    for (int i = 0; i < 50; ++i) {
      y.steps(1);
      travelled += glm::length(y.car().position() - last);
      last = y.car().position();
    }
    return (yaw_of(y.car()) - yaw0) / travelled;
  };
  const float rickshaw = curvature(0), jeep = curvature(1), bus = curvature(2);
  EXPECT_GT(jeep, 1.5f * bus);
  EXPECT_GT(rickshaw, jeep);

  Yard y;
  y.build(test_tunings::jeep(), 0);
  y.controls->drive(0.0f, 1.0f);
  y.seconds(1.0);
  const float lock_at_rest = y.vehicle->steering_degrees();
  y.controls->drive(1.0f, 0.0f);
  y.seconds(5.0);
  y.controls->drive(1.0f, 1.0f);
  y.seconds(0.5);
  EXPECT_GT(y.vehicle->forward_speed(), 15.0f);
  EXPECT_LT(y.vehicle->steering_degrees(), 0.6f * lock_at_rest);
}

TEST(VehicleDrive, BoostPullsHarderWhileItsReserveLasts) {
  auto speed_after = [](bool boost) {
    Yard y;
    y.build(test_tunings::jeep(), 0);
    y.seconds(0.5);
    y.controls->drive(1.0f, 0.0f);
    y.controls->set_held(kit::DrivingControls::Control::Boost, boost);
    y.seconds(3.0);
    return std::pair{y.vehicle->forward_speed(), y.vehicle->boost_reserve()};
  };
  const auto [plain, full] = speed_after(false);
  const auto [boosted, left] = speed_after(true);
  EXPECT_GT(boosted, plain + 1.0f);
  EXPECT_LT(left, full - 2.0f);
}

// The same scripted drive twice: the poses agree bit for bit, step by step.
TEST(VehicleDrive, ScriptedDriveIsDeterministic) {
  auto run = [] {
    Yard y;
    y.build(test_tunings::jeep(), 1, [](eng::Scene& s) {
      auto& prop = physics_fixture::box_body(s, "Crate", {1.0f, 0.5f, 25.0f}, 40.0f);
      prop.set_tag("Props");
    });
    std::vector<float> trace;
    struct Phase {
      int steps;
      float throttle, steer, brake;
    };
    const Phase script[] = {{50, 0, 0, 0},
                            {150, 1, 0, 0},
                            {60, 0.6f, 0.7f, 0},
                            {80, 1, -0.4f, 0},
                            {120, 0, 0, 1},
                            {100, 0, 0.3f, 1},
                            {60, 0, 0, 0}};
    for (const Phase& p : script) {
      y.controls->drive(p.throttle, p.steer, p.brake);
      for (int i = 0; i < p.steps; ++i) {
        y.rt->frame(1.0 / 60.0);
        const eng::vec3 pos = y.car().position();
        const eng::quat q = y.car().rotation();
        trace.insert(trace.end(), {pos.x, pos.y, pos.z, q.w, q.x, q.y, q.z, y.vehicle->rpm()});
      }
    }
    trace.push_back(static_cast<float>(y.inbox->reports));
    return trace;
  };
  const auto a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "value " << i << " (frame " << i / 8 << ")";
}

}  // namespace
