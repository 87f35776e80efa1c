// The hooks the game relies on: the crash report, the sounds under the
// "Music" switch, the two steering settings and the start-engine operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_world.h"
#include "common/tunings.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/null_world.h"
#include "state/switches.h"
#include "vehicle_fixture.h"

using vehicle_fixture::Yard;
using eng::vec3;

namespace {

// One-shots now playing whose clip name starts with `prefix`.
int one_shots(Yard& y, const std::string& prefix) {
  int n = 0;
  for (eng::AudioSource* s : y.audio.all_sources(*y.rt))
    if (s->one_shot && s->clip && s->clip->name.rfind(prefix, 0) == 0) ++n;
  return n;
}

// A yard in free space (no gravity on either side, no ground), so the
// relative speed of a launched box against the still vehicle is exact.
struct CrashYard : Yard {
  eng::Node* box = nullptr;
  // `tag` of the box; `ui` 0 none, 1 with a receiver, 2 without one.
  void build_crash(const std::string& tag, int ui = 1, const std::function<void(kit::Vehicle&)>& setup = {}) {
    store.write(state::keys::kMusic, 0);  // keeps the engine-start one-shot out of the counts
    load("Crash", [&, tag, ui, setup](eng::Scene& s) {
      if (ui == 1) inbox = &s.create("UIManager").add<vehicle_fixture::CrashInbox>();
      if (ui == 2) s.create("UIManager");
      kit::VehicleLook look;
      look.meshes = false;
      vehicle = &kit::build_vehicle(s, "Car", test_tunings::jeep(), vec3(0), 0.0f, look);
      vehicle->music_on = state::music_on;  // as the scene builders hand it
      vehicle->node().get<eng::Rigidbody>()->set_use_gravity(false);
      if (setup) setup(*vehicle);
      box = &physics_fixture::box_body(s, "Box", {-4.0f, test_tunings::jeep().body_center.y, 0});
      box->set_tag(tag);
      box->get<eng::Rigidbody>()->set_use_gravity(false);
    });
  }
  // Launches the box at the vehicle's side; returns the most crash sounds heard at once.
  int launch(float speed) {
    box->get<eng::Rigidbody>()->set_velocity({speed, 0, 0});
    int most = 0;
    for (int i = 0; i < 75; ++i) {
      steps(1);
      most = std::max(most, one_shots(*this, "crash"));
    }
    return most;
  }
};

TEST(VehicleCrash, ReportOnlyAboveTheMinimumSpeed) {
  struct Row {
    float speed;
    int reports, vibrations, sounds;
  };
  const Row rows[] = {
      {5.0f, 0, 0, 0},  // exactly 5 does not count
      {5.01f, 1, 1, 1},  // just above: report, one vibration, one sound
      {3.0f, 0, 0, 0},  // slow
      {20.0f, 1, 1, 1},  // hard: still one report of 35
  };
  for (const Row& r : rows) {
    CrashYard y;
    y.build_crash("Props");
    const int sounds = y.launch(r.speed);
    EXPECT_EQ(y.inbox->reports, r.reports) << r.speed;
    EXPECT_EQ(y.inbox->total, 35.0f * static_cast<float>(r.reports)) << r.speed;
    EXPECT_EQ(y.device.vibrations(), r.vibrations) << r.speed;
    EXPECT_EQ(sounds, r.sounds) << r.speed;
  }
}

TEST(VehicleCrash, UntaggedObstaclePlaysTheSoundOnly) {
  for (const std::string tag : {"Untagged", "props", "Wall"}) {
    CrashYard y;
    y.build_crash(tag);
    const int sounds = y.launch(12.0f);
    EXPECT_EQ(y.inbox->reports, 0) << tag;
    EXPECT_EQ(y.device.vibrations(), 0) << tag;
    EXPECT_EQ(sounds, 1) << tag;
  }
}

TEST(VehicleCrash, NoCrashSoundsNeverReports) {
  CrashYard y;
  y.build_crash("Props", 1, [](kit::Vehicle& v) { v.crash_sounds.clear(); });
  EXPECT_EQ(y.launch(25.0f), 0);
  EXPECT_EQ(y.inbox->reports, 0);
  EXPECT_EQ(y.device.vibrations(), 0);
}

TEST(VehicleCrash, MissingUIManagerStopsTheHandling) {
  CrashYard y;
  y.build_crash("Props", 0);
  EXPECT_EQ(y.launch(10.0f), 0);
  EXPECT_EQ(y.device.vibrations(), 0);
}

TEST(VehicleCrash, UIManagerWithoutReceiverIsLoggedAndHandlingGoesOn) {
  CrashYard y;
  y.build_crash("Props", 2);
  EXPECT_EQ(y.launch(10.0f), 1);
  EXPECT_EQ(eng::Log::instance().count_containing("Crashed"), 1u);
  EXPECT_EQ(y.device.vibrations(), 1);
}

// The vehicle component on a child of the body's node: a hit on a collider
// of that direct parent is ignored; one on another collider of the body counts.
TEST(VehicleCrash, ColliderOnTheDirectParentIsIgnored) {
  for (bool on_parent : {true, false}) {
    Yard y;
    eng::Node* box = nullptr;
    kit::Vehicle* v = nullptr;
    y.store.write(state::keys::kMusic, 0);
    y.load("Parent", [&](eng::Scene& s) {
      y.inbox = &s.create("UIManager").add<vehicle_fixture::CrashInbox>();
      eng::Node& car = s.create("Car");
      car.add<eng::Rigidbody>().set_use_gravity(false);
      eng::Node& shell_node = on_parent ? car : car.add_child("Shell");
      eng::add_box_collider(shell_node, {2.0f, 1.0f, 4.0f});
      v = &car.add_child("Driver").add<kit::Vehicle>(test_tunings::jeep());
      v->music_on = state::music_on;
      v->crash_sounds.push_back(kit::clips::crash(0));
      box = &physics_fixture::box_body(s, "Box", {-4.0f, 0, 0});
      box->set_tag("Props");
      box->get<eng::Rigidbody>()->set_use_gravity(false);
    });
    box->get<eng::Rigidbody>()->set_velocity({10.0f, 0, 0});
    int sounds = 0;
    for (int i = 0; i < 50; ++i) {
      y.steps(1);
      sounds = std::max(sounds, one_shots(y, "crash"));
    }
    EXPECT_EQ(y.inbox->reports, on_parent ? 0 : 1) << on_parent;
    EXPECT_EQ(sounds, on_parent ? 0 : 1) << on_parent;
  }
}

// The choice of crash sound follows the seed: the same in every run, and
// spread over the list.
TEST(VehicleCrash, CrashSoundChoiceIsRepeatable) {
  auto picks = [] {
    CrashYard y;
    std::vector<std::string> out;
    y.build_crash("Untagged");
    for (int i = 0; i < 12; ++i) {
      y.box->set_position({-4.0f, test_tunings::jeep().body_center.y, 0});
      y.box->get<eng::Rigidbody>()->set_velocity({8.0f, 0, 0});
      y.vehicle->node().set_position(vec3(0));
      y.vehicle->node().set_rotation(eng::quat(1, 0, 0, 0));
      y.vehicle->node().get<eng::Rigidbody>()->set_velocity(vec3(0));
      y.vehicle->node().get<eng::Rigidbody>()->set_angular_velocity(vec3(0));
      y.steps(30);  // the hit comes after about 0.3 s; every crash clip lasts longer
      for (eng::AudioSource* s : y.audio.all_sources(*y.rt))
        if (s->one_shot && s->clip) out.push_back(s->clip->name);
      y.steps(60);  // and has ended 1.2 s later
    }
    return out;
  };
  const auto a = picks(), b = picks();
  EXPECT_EQ(a, b);
  ASSERT_GE(a.size(), 10u);
  std::vector<std::string> distinct = a;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GE(distinct.size(), 2u);
}

// ---------------------------------------------------------------- sounds

TEST(VehicleSounds, MusicOffAtStartKeepsTheVehicleSilentForTheDrive) {
  Yard y;
  y.build(test_tunings::jeep(), 0);
  y.steps(1);
  EXPECT_EQ(y.vehicle->engine_sound(), nullptr);
  EXPECT_EQ(y.vehicle->skid_sound(), nullptr);
  EXPECT_EQ(one_shots(y, "engine start"), 0);
  y.store.write(state::keys::kMusic, 1);  // too late for this drive
  y.controls->drive(1.0f, 0.6f);
  int gear_shots = 0;
  for (int i = 0; i < 400; ++i) {
    y.steps(1);
    gear_shots += one_shots(y, "gear change") > 0 ? 1 : 0;
    for (eng::AudioSource* s : y.audio.all_sources(*y.rt))
      ASSERT_TRUE(s->one_shot) << "a looping vehicle sound appeared at step " << i;
  }
  EXPECT_EQ(y.vehicle->engine_sound(), nullptr);
  EXPECT_GT(gear_shots, 0);  // gear changes do not follow "Music"
  y.vehicle->StartEngine();
  EXPECT_EQ(one_shots(y, "engine start"), 1);  // the switch is read when the engine starts
}

TEST(VehicleSounds, MusicOnCreatesLoopsThatFollowTheRevs) {
  Yard y;
  y.build(test_tunings::jeep(), 1);
  y.steps(1);
  ASSERT_NE(y.vehicle->engine_sound(), nullptr);
  ASSERT_NE(y.vehicle->skid_sound(), nullptr);
  EXPECT_EQ(one_shots(y, "engine start"), 1);
  eng::AudioSource& engine = *y.vehicle->engine_sound();
  EXPECT_TRUE(engine.loop);
  EXPECT_TRUE(engine.spatial);
  EXPECT_EQ(engine.min_distance, 5.0f);
  EXPECT_TRUE(engine.is_playing());
  y.seconds(0.5);
  const float idle_pitch = engine.pitch, idle_volume = engine.volume;
  y.controls->drive(1.0f, 0.0f);
  y.seconds(1.5);
  EXPECT_GT(engine.pitch, idle_pitch);
  EXPECT_GT(engine.volume, idle_volume);
  // A hard handbrake turn at speed makes the tyres squeal.
  y.controls->set_held(kit::DrivingControls::Control::Handbrake, true);
  y.controls->drive(0.0f, 1.0f);
  float loudest = 0;
  for (int i = 0; i < 60; ++i) {
    y.steps(1);
    loudest = std::max(loudest, y.vehicle->skid_sound()->volume);
  }
  EXPECT_GT(loudest, 0.2f);
  // Kept for the life of the vehicle: hidden and shown again, the loops play on.
  y.car().set_active(false);
  EXPECT_FALSE(engine.is_playing());
  y.car().set_active(true);
  EXPECT_TRUE(engine.is_playing());
  EXPECT_EQ(y.vehicle->engine_sound(), &engine);
}

// ---------------------------------------------------------------- steering settings

TEST(VehicleSteering, TiltSteersOnlyWithSteerByTilt) {
  struct Row {
    bool by_tilt;
    float tilt_x, controls_steer;
    int sign;  // of the steering that results
  };
  const Row rows[] = {
      {true, 1.0f, 0.0f, 1},  // tilt right steers right
      {true, -1.0f, 0.0f, -1},  // tilt left steers left
      {true, 0.0f, 1.0f, 0},  // the on-screen left/right are not read
      {false, 1.0f, 0.0f, 0},  // tilt is ignored
      {false, 0.0f, -1.0f, -1},  // the on-screen left/right steer
  };
  for (const Row& r : rows) {
    Yard y;
    y.build(test_tunings::jeep(), 0);
    y.vehicle->steer_by_tilt = r.by_tilt;
    y.input.set_tilt({r.tilt_x, 0, 0});
    y.controls->drive(0.0f, r.controls_steer);
    y.seconds(0.5);
    const float s = y.vehicle->steering_degrees();
    const int sign = s > 1.0f ? 1 : (s < -1.0f ? -1 : 0);
    EXPECT_EQ(sign, r.sign) << "tilt " << r.by_tilt << " x " << r.tilt_x << " controls " << r.controls_steer;
  }
}

TEST(VehicleSteering, SwitchDuringADriveTakesEffectThroughTiltAlone) {
  Yard y;
  y.build(test_tunings::jeep(), 0);
  y.input.set_tilt({-1.0f, 0, 0});
  y.controls->drive(0.0f, 1.0f);
  y.seconds(0.5);
  EXPECT_GT(y.vehicle->steering_degrees(), 1.0f);  // buttons
  y.vehicle->steer_by_tilt = true;
  y.vehicle->find_controls = false;
  y.seconds(0.5);
  EXPECT_LT(y.vehicle->steering_degrees(), -1.0f);  // tilt, from the next steps on
  EXPECT_EQ(y.vehicle->controls(), y.controls);  // the controls found at start stay connected
  y.controls->drive(1.0f, 0.0f);
  y.seconds(1.0);
  EXPECT_GT(y.vehicle->forward_speed(), 1.0f);  // and still accelerate
}

TEST(VehicleSteering, OnScreenControlsConnectOnlyIfFindControlsWasOnAtStart) {
  for (bool find : {true, false}) {
    Yard y;
    y.build(test_tunings::jeep(), 0, {}, [find](kit::Vehicle& v) { v.find_controls = find; });
    y.controls->drive(1.0f, 0.0f);
    y.seconds(1.0);
    y.vehicle->find_controls = true;  // consulted at start only
    y.seconds(1.0);
    EXPECT_EQ(y.vehicle->controls() != nullptr, find);
    if (find) EXPECT_GT(y.vehicle->forward_speed(), 2.0f);
    else EXPECT_LT(std::fabs(y.vehicle->forward_speed()), 0.2f);
    // Keys drive either way.
    y.input.key_down('w');
    y.seconds(1.0);
    EXPECT_GT(y.vehicle->forward_speed(), find ? 4.0f : 1.0f) << find;
  }
}

// ---------------------------------------------------------------- engine start

TEST(VehicleEngine, ControllableOnlyAfterStartEngine) {
  Yard y;
  y.build(test_tunings::jeep(), 1, {}, [](kit::Vehicle& v) { v.start_engine_at_start = false; });
  y.controls->drive(1.0f, 0.0f);
  y.seconds(1.0);
  EXPECT_FALSE(y.vehicle->engine_running());
  EXPECT_LT(std::fabs(y.vehicle->forward_speed()), 0.1f);
  EXPECT_EQ(one_shots(y, "engine start"), 0);
  EXPECT_TRUE(y.rt->invoke(*y.vehicle, "StartEngine"));
  EXPECT_EQ(one_shots(y, "engine start"), 1);
  y.seconds(1.0);
  EXPECT_TRUE(y.vehicle->engine_running());
  EXPECT_GT(y.vehicle->forward_speed(), 2.0f);
}

}  // namespace

namespace {

// Keys and a gamepad always drive, whatever the steering settings.
TEST(VehicleInput, KeysAndGamepadReachTheDriver) {
  struct Row {
    const char* what;
    int key;  // 0: none
    float trigger, stick;  // gamepad right trigger and left stick x
    float throttle, brake, steer;
    bool handbrake;
  };
  const Row rows[] = {
      {"w", 'w', 0, 0, 1, 0, 0, false},
      {"up arrow", eng::key::kUp, 0, 0, 1, 0, 0, false},
      {"s", 's', 0, 0, 0, 1, 0, false},
      {"a", 'a', 0, 0, 0, 0, -1, false},
      {"right arrow", eng::key::kRight, 0, 0, 0, 0, 1, false},
      {"space", eng::key::kSpace, 0, 0, 0, 0, 0, true},
      {"pad trigger", 0, 0.5f, 0, 0.5f, 0, 0, false},
      {"pad stick", 0, 0, 0.8f, 0, 0, 0.8f, false},
      {"pad stick in its dead zone", 0, 0, 0.05f, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    Yard y;
    y.build(test_tunings::jeep(), 0, {}, [](kit::Vehicle& v) { v.find_controls = false; });
    y.vehicle->steer_by_tilt = true;
    if (r.key) y.input.key_down(r.key);
    if (r.trigger > 0 || r.stick != 0) {
      y.input.gamepad().connected = true;
      y.input.gamepad().right_trigger = r.trigger;
      y.input.gamepad().left_stick.x = r.stick;
    }
    y.steps(1);
    const kit::DriverInput& in = y.vehicle->last_input();
    EXPECT_EQ(in.throttle, r.throttle) << r.what;
    EXPECT_EQ(in.brake, r.brake) << r.what;
    EXPECT_FLOAT_EQ(in.steer, r.steer) << r.what;
    EXPECT_EQ(in.handbrake, r.handbrake) << r.what;
  }
}

}  // namespace

namespace {

// On a world without vehicles the component says so once and stays parked.
TEST(VehicleWorld, AWorldWithoutVehiclesIsReportedOnceAndNothingDrives) {
  struct NullHolder {
    eng::NullWorld world;
  };
  struct NullRun : NullHolder, test_world::TestWorld {
    NullRun() : test_world::TestWorld(&world) {}
  } w;
  kit::Vehicle* vehicle = nullptr;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    kit::VehicleLook look;
    look.meshes = false;
    vehicle = &kit::build_vehicle(s, "Car", test_tunings::jeep(), {0, 1.0f, 0}, 0.0f, look);
  });
  w.input.key_down(eng::key::kUp);
  w.frames(50, eng::Runtime::kFixedStep);
  EXPECT_FALSE(vehicle->has_vehicle());
  EXPECT_EQ(vehicle->forward_speed(), 0.0f);
  EXPECT_EQ(vehicle->node().position(), vec3(0, 1.0f, 0));
  EXPECT_EQ(eng::Log::instance().count_containing(
                "Vehicle on \"Car\": the physics world has no vehicles; this vehicle stays parked"),
            1u);
}

}  // namespace
