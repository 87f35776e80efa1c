// Physics tick, two cases.
//
// GamePlay: the headless frame of the real driving scene (about 2,600 objects)
// with the auto-rickshaw driving, against the physics step inside that same
// frame (the backend's step, timed where the runtime calls it). Reports p50
// and p99 of both and their ratio (goals: at most 1.5x at p50, 2x at p99), and
// whether adding 2,000 inactive or static objects changes the frame's cost.
//
// PhysicsTest: the frame of the small test scene with the jeep driving beside
// a bare Bullet world holding the same bodies and vehicle, stepped the same
// way, and the speed of a 100 s scripted drive as a multiple of real time.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/collider.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "fixture_scenes/physics_test.h"
#include "fixture_scenes/register.h"
#include "host/host.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle_settings.h"
#include "scenes/gameplay_content.h"
#include "state/keys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStep = 0.02;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// A Bullet world that times its own steps: the physics share of a frame.
class TimedWorld : public eng::BulletWorld {
 public:
  void step(float dt) override {
    const auto t0 = Clock::now();
    eng::BulletWorld::step(dt);
    spent_us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  double spent_us = 0;
};

// A component with a per-frame handler, for the objects added to the scene.
class Spinner : public eng::Component {
 public:
  void on_update() override { node().rotate_local({0, 1, 0}, 1.0f); }
};

// The driving scene, first level of the city, the auto-rickshaw driving a
// slow circle, every step timed. With `extra`, 2,000 more objects: 1,000
// under an inactive root (each with a renderer, a collider and a per-frame
// handler) and 1,000 static ones in view (a renderer each, no handlers).
struct GamePlayDrive {
  TimedWorld world;  // outlives the game: its scene's colliders leave it as they go
  host::Host h;
  explicit GamePlayDrive(bool extra = false) {
    eng::Log::instance().set_echo(false);
    h.runtime().set_physics(&world);
    h.store().write(state::keys::kVehicle, 0);
    h.store().write(state::keys::kLevelNumber, 0);
    h.store().write(state::keys::kMusic, 1);
    h.store().write(state::keys::kSound, 1);
    h.start("GamePlay");
    if (extra) add_objects();
    h.run_frames(2, kStep);
    for (auto* c : h.runtime().find_all<kit::DrivingControls>()) c->drive(0.6f, 0.3f);
  }
  void add_objects() {
    eng::Scene& s = *h.runtime().scene();
    auto mesh = eng::prim::box({1, 1, 1});
    auto mat = eng::make_material("extra", eng::vec4(0.5f, 0.5f, 0.5f, 1));
    auto& hidden = s.create("Hidden extras");
    hidden.set_active(false);
    auto& shown = s.create("Static extras");
    for (int i = 0; i < 1000; ++i) {
      auto& a = hidden.add_child("Hidden " + std::to_string(i));
      a.set_local_position({static_cast<float>(i % 40) * 3.0f, 0.5f, 200.0f + static_cast<float>(i / 40) * 3.0f});
      eng::add_mesh_renderer(a, mesh, mat);
      eng::add_box_collider(a, {1, 1, 1});
      a.add<Spinner>();
      auto& b = shown.add_child("Static " + std::to_string(i));
      b.set_local_position(
          {static_cast<float>(i % 40) * 3.0f - 60.0f, 30.0f, 60.0f + static_cast<float>(i / 40) * 3.0f});
      eng::add_mesh_renderer(b, mesh, mat);
    }
  }
  // One frame: its whole time and the physics inside it, in microseconds.
  std::pair<double, double> frame() {
    world.spent_us = 0;
    const auto t0 = Clock::now();
    h.runtime().frame(kStep);
    return {std::chrono::duration<double, std::micro>(Clock::now() - t0).count(), world.spent_us};
  }
};

void report(benchmark::State& state, const std::vector<double>& frame, const std::vector<double>& physics) {
  state.counters["frame_p50_us"] = percentile(frame, 0.50);
  state.counters["frame_p99_us"] = percentile(frame, 0.99);
  state.counters["physics_p50_us"] = percentile(physics, 0.50);
  state.counters["physics_p99_us"] = percentile(physics, 0.99);
  state.counters["ratio_p50"] = percentile(frame, 0.50) / std::max(percentile(physics, 0.50), 1e-9);
  state.counters["ratio_p99"] = percentile(frame, 0.99) / std::max(percentile(physics, 0.99), 1e-9);
}

// GamePlay frame against the physics step inside it, 10,000 frames.
void BM_GamePlayFrameAgainstPhysics(benchmark::State& state) {
  for (auto _ : state) {
    GamePlayDrive d(state.range(0) != 0);
    for (int i = 0; i < 100; ++i) d.frame();
    std::vector<double> f, p;
    for (int i = 0; i < 10000; ++i) {
      auto [a, b] = d.frame();
      f.push_back(a);
      p.push_back(b);
    }
    report(state, f, p);
    state.counters["components"] = static_cast<double>(d.h.runtime().component_count());
    state.counters["update_handlers"] = static_cast<double>(d.h.runtime().listed_for_update());
  }
}
BENCHMARK(BM_GamePlayFrameAgainstPhysics)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("extra")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 300 s of GamePlay, headless, as fast as it goes (the scene's load not counted).
void BM_GamePlay300Seconds(benchmark::State& state) {
  for (auto _ : state) {
    GamePlayDrive d;
    std::vector<double> f;
    f.reserve(15000);
    const auto t0 = Clock::now();
    for (int i = 0; i < 15000; ++i) f.push_back(d.frame().first);
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["seconds"] = secs;
    state.counters["realtime_multiple"] = 300.0 / secs;
    state.counters["frame_p50_us"] = percentile(f, 0.50);
  }
}
BENCHMARK(BM_GamePlay300Seconds)->Iterations(1)->Unit(benchmark::kMillisecond);

// The test scene with the jeep circling the yard under scripted controls.
struct SceneDrive {
  host::Host h{fixture_scenes::host_options()};
  SceneDrive() {
    eng::Log::instance().set_echo(false);
    h.store().write(state::keys::kVehicle, 1);
    h.store().write(state::keys::kMusic, 1);
    h.start(std::string(fixture_scenes::kPhysicsTest));
    h.run_frames(1, kStep);
    eng::Node* controls = h.runtime().find("CarControls");
    if (controls)
      if (auto* c = controls->get<kit::DrivingControls>()) c->drive(0.7f, 0.35f);
  }
  void frame() { h.runtime().frame(kStep); }
};

// The same bodies straight on Bullet: ground, wall, prop and the jeep's
// chassis on a raycast vehicle with the same tuning and a steady input.
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;

  btRigidBody* body(btCollisionShape* shape, float mass, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }
  void fixed(btCollisionShape* shape, const btVector3& at) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    btTransform t;
    t.setIdentity();
    t.setOrigin(at);
    o->setWorldTransform(t);
    world.addCollisionObject(o.get());
    statics.push_back(std::move(o));
  }

  BareWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(150, 0.5f, 150)));
    fixed(shapes.back().get(), {0, -0.5f, 0});
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(15, 1.5f, 0.5f)));
    fixed(shapes.back().get(), {0, 1.5f, 40});
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    body(shapes.back().get(), 60, {0, 0.5f, 20});

    const kit::VehicleSettings s = scenes::content::game_content().vehicles[1].tuning;
    auto* compound = new btCompoundShape(false);
    shapes.emplace_back(compound);
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.body_size.x / 2, s.body_size.y / 2, s.body_size.z / 2)));
    btTransform local;
    local.setIdentity();
    local.setOrigin(btVector3(s.body_center.x, s.body_center.y, s.body_center.z));
    compound->addChildShape(local, shapes.back().get());
    btRigidBody* chassis = body(compound, s.mass, {0, s.suspension_rest_length + s.wheels[0].radius, 0});
    chassis->setActivationState(DISABLE_DEACTIVATION);
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = s.suspension_stiffness;
    tuning.m_suspensionCompression = s.damping_compression;
    tuning.m_suspensionDamping = s.damping_relaxation;
    tuning.m_frictionSlip = s.friction_slip;
    tuning.m_maxSuspensionForce = s.max_suspension_force();
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (const kit::WheelSettings& w : s.wheels)
      vehicle->addWheel(btVector3(w.position.x, w.position.y, w.position.z),
                        {0, -1, 0},
                        {-1, 0, 0},
                        s.suspension_rest_length,
                        w.radius,
                        tuning,
                        w.steered);
    world.addAction(vehicle.get());
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      vehicle->applyEngineForce(900.0f, i);
      if (s.wheels[static_cast<std::size_t>(i)].steered) vehicle->setSteeringValue(0.12f, i);
    }
  }
  ~BareWorld() {
    world.removeAction(vehicle.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
  }
  void frame() { world.stepSimulation(static_cast<btScalar>(kStep), 1, static_cast<btScalar>(kStep)); }
};

template <typename T>
double time_frame(T& t) {
  const auto t0 = Clock::now();
  t.frame();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Both worlds in one run, frames interleaved so both see the same machine
// load, with the percentiles and the ratio as counters.
void BM_TickAgainstBareBullet(benchmark::State& state) {
  for (auto _ : state) {
    SceneDrive scene;
    BareWorld bare;
    for (int i = 0; i < 100; ++i) scene.frame(), bare.frame();
    std::vector<double> a, b;
    for (int i = 0; i < 10000; ++i) {
      a.push_back(time_frame(scene));
      b.push_back(time_frame(bare));
    }
    state.counters["scene_p50_us"] = percentile(a, 0.50);
    state.counters["scene_p99_us"] = percentile(a, 0.99);
    state.counters["bare_p50_us"] = percentile(b, 0.50);
    state.counters["bare_p99_us"] = percentile(b, 0.99);
    state.counters["ratio_p50"] = percentile(a, 0.50) / std::max(percentile(b, 0.50), 1e-9);
    state.counters["ratio_p99"] = percentile(a, 0.99) / std::max(percentile(b, 0.99), 1e-9);
  }
}
BENCHMARK(BM_TickAgainstBareBullet)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 s of scripted driving, headless, as fast as it goes.
void BM_Drive100Seconds(benchmark::State& state) {
  for (auto _ : state) {
    SceneDrive scene;
    eng::Node* controls = scene.h.runtime().find("CarControls");
    auto* c = controls ? controls->get<kit::DrivingControls>() : nullptr;
    const auto t0 = Clock::now();
    for (int f = 0; f < 5000; ++f) {
      // A loop of the yard: accelerate, turn, brake, reverse, and again.
      if (c) {
        const int phase = (f / 250) % 4;
        if (phase == 0) c->drive(1.0f, 0.0f);
        if (phase == 1) c->drive(0.6f, 0.8f);
        if (phase == 2) c->drive(0.0f, 0.0f, 1.0f);
        if (phase == 3) c->drive(0.5f, -0.5f);
      }
      scene.frame();
    }
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["realtime_multiple"] = 100.0 / secs;
    state.counters["frames"] = 5000;
  }
}
BENCHMARK(BM_Drive100Seconds)->Iterations(1)->Unit(benchmark::kMillisecond);

// Plain per-frame timings for comparison across runs.
void BM_SceneFrame(benchmark::State& state) {
  SceneDrive scene;
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld bare;
  for (auto _ : state) bare.frame();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
