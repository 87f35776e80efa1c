#pragma once
// A Bullet yard for vehicle tests: ground, a vehicle of a chosen type built
// the way the scenes build it, on-screen controls, and a "UIManager" that
// counts crash reports.
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle.h"
#include "kit/vehicle/vehicle_builder.h"
#include "kit/vehicle/vehicle_clips.h"
#include "physics/physics_fixture.h"
#include "state/keys.h"
#include "state/switches.h"

namespace vehicle_fixture {

struct CrashInbox : eng::Component {
  int reports = 0;
  float total = 0;
  void Crashed(float amount) {
    ++reports;
    total += amount;
  }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {eng::op<&CrashInbox::Crashed>("Crashed")};
    return ops;
  }
};

inline float ride_height(const kit::VehicleSettings& s) { return s.suspension_rest_length + s.wheels.front().radius; }

struct Yard : physics_fixture::PhysicsWorld {
  kit::Vehicle* vehicle = nullptr;
  kit::DrivingControls* controls = nullptr;
  CrashInbox* inbox = nullptr;

  // `extra` adds scene content; `setup` adjusts the vehicle before the scene goes live.
  void build(const kit::VehicleSettings& settings,
             int music = 1,
             const std::function<void(eng::Scene&)>& extra = {},
             const std::function<void(kit::Vehicle&)>& setup = {}) {
    store.write(state::keys::kMusic, music);
    load("Yard", [&, settings](eng::Scene& s) {
      physics_fixture::ground(s, 400.0f);
      controls = &s.create("CarControls").add<kit::DrivingControls>();
      inbox = &s.create("UIManager").add<CrashInbox>();
      kit::VehicleLook look;
      look.meshes = false;
      vehicle = &kit::build_vehicle(s, "Car", settings, {0, ride_height(settings), 0}, 0.0f, look);
      vehicle->music_on = state::music_on;  // as the scene builders hand it
      if (setup) setup(*vehicle);
      if (extra) extra(s);
    });
  }
  eng::Node& car() { return vehicle->node(); }
};

}  // namespace vehicle_fixture
