// The "PhysicsTest" scene through the host: the stored type's vehicle is the
// one that drives and the camera follows, a hard hit on the prop reports a
// crash, and the bay counts one stay per step for the vehicle's collider.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "fixture_scenes/physics_test.h"
#include "fixture_scenes/register.h"
#include "host/host.h"
#include "kit/camera/follow_camera.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle.h"
#include "state/keys.h"

namespace {

struct SceneRun {
  host::Host h{fixture_scenes::host_options()};
  explicit SceneRun(std::int32_t vehicle, std::int32_t music = 1) {
    eng::Log::instance().set_echo(false);
    h.store().write(state::keys::kVehicle, vehicle);
    h.store().write(state::keys::kMusic, music);
    EXPECT_TRUE(h.start(std::string(fixture_scenes::kPhysicsTest)));
    h.run_frames(1, 0.02);
  }
  eng::Node& find(const char* name) {
    eng::Node* n = h.runtime().find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
  }
  void seconds(double s) { h.run_frames(static_cast<int>(s / 0.02 + 0.5), 0.02); }
};

TEST(PhysicsTestScene, StoredTypeDrivesAndIsFollowed) {
  struct Row {
    std::int32_t vehicle;
    const char* active;
    float distance;
  };
  const Row rows[] = {{0, "Rikshaw", 7.5f},
                      {1, "Jeep", 7.0f},
                      {2, "Bus", 9.0f},
                      {7, "Jeep", 6.5f}};  // unknown type: the scene's target and framing
  for (const Row& r : rows) {
    SceneRun run(r.vehicle);
    auto traffic = run.h.runtime().find_all_with_tag("Traffic");
    ASSERT_EQ(traffic.size(), 1u) << r.vehicle;
    EXPECT_EQ(traffic[0]->name(), r.active) << r.vehicle;
    auto* follow = run.find("Main Camera").get<kit::FollowCamera>();
    EXPECT_EQ(follow->target, traffic[0]) << r.vehicle;
    EXPECT_EQ(follow->distance, r.distance) << r.vehicle;
  }
}

TEST(PhysicsTestScene, HardHitOnThePropReportsACrash) {
  SceneRun run(1);
  auto& controls = *run.find("CarControls").get<kit::DrivingControls>();
  auto* inbox = run.find("UIManager").get<fixture_scenes::CrashReceiver>();
  controls.drive(1.0f, 0.0f);
  run.seconds(4.0);
  EXPECT_EQ(inbox->reports, 1);
  EXPECT_EQ(inbox->damage, 35.0f);
  EXPECT_EQ(run.h.device().vibrations(), 1);
  EXPECT_GT(run.find("Prop").position().z, 22.0f);  // knocked ahead
}

TEST(PhysicsTestScene, BayCountsOneStayPerStepForTheVehicle) {
  SceneRun run(1);
  auto* counter = run.find("Bay").get<fixture_scenes::BayStayCounter>();
  EXPECT_EQ(counter->stays, 0);
  eng::Node& jeep = run.find("Jeep");
  jeep.set_position({-12.0f, jeep.position().y, 20.0f});
  jeep.get<eng::Rigidbody>()->set_velocity(eng::vec3(0));
  run.h.run_frames(1, 0.02);
  const int first = counter->stays;
  EXPECT_EQ(first, 1);
  run.h.run_frames(25, 0.02);
  EXPECT_EQ(counter->stays, first + 25);
  EXPECT_EQ(counter->other_stays, 0);
  run.h.runtime().set_time_scale(0.0f);
  run.h.run_frames(25, 0.02);
  EXPECT_EQ(counter->stays, first + 25);
}

}  // namespace

namespace {

// Replays start a scene again in the same process: the second drive after a
// reload matches the first bit for bit (no state of the last scene's world
// leaks into the next).
TEST(PhysicsTestScene, DriveAfterAReloadMatchesTheFirst) {
  SceneRun run(1);
  auto drive = [&] {
    auto& controls = *run.find("CarControls").get<kit::DrivingControls>();
    std::vector<float> trace;
    for (int f = 0; f < 600; ++f) {
      controls.drive(f < 300 ? 1.0f : 0.3f, f < 150 ? 0.0f : 0.6f, 0.0f);
      run.h.run_frames(1, 1.0 / 60.0);
      for (const char* name : {"Jeep", "Prop"}) {
        const eng::vec3 p = run.find(name).position();
        trace.insert(trace.end(), {p.x, p.y, p.z});
      }
    }
    return trace;
  };
  const auto first = drive();
  ASSERT_TRUE(run.h.runtime().load_scene(std::string(fixture_scenes::kPhysicsTest)));
  run.h.runtime().apply_pending_load();
  run.h.run_frames(1, 0.02);
  ASSERT_TRUE(run.h.runtime().load_scene(std::string(fixture_scenes::kPhysicsTest)));
  run.h.runtime().apply_pending_load();
  run.h.run_frames(1, 0.02);
  const auto second = drive();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "value " << i;
}

}  // namespace
