#pragma once
// A runtime for tests: an in-memory store, an idle input, a silent audio
// system and a recording device, optionally a physics world; scenes are
// registered from lambdas and time is stepped by the test, never by the clock.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/store/settings_store.h"

namespace test_world {

struct TestWorld {
  eng::MemoryStore store;
  eng::InputState input;
  eng::AudioSystem audio;
  eng::DeviceServices device;
  std::unique_ptr<eng::Runtime> rt;

  explicit TestWorld(eng::PhysicsWorld* physics = nullptr) {
    eng::Services s;
    s.store = &store;
    s.input = &input;
    s.audio = &audio;
    s.device = &device;
    s.physics = physics;
    rt = std::make_unique<eng::Runtime>(s);
    eng::Log::instance().set_echo(false);
    eng::Log::instance().clear();
  }
  virtual ~TestWorld() { rt.reset(); }
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // Registers a scene built by `build` and loads it at once.
  void load(const std::string& name, std::function<void(eng::Scene&)> build) {
    rt->register_scene(name, std::move(build));
    rt->load_scene(name);
    rt->apply_pending_load();
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) rt->frame(dt);
  }
  // Frames until `seconds` of real time have passed.
  void run_for(double seconds, double dt = 1.0 / 60.0) {
    const double end = rt->real_time() + seconds - 1e-9;
    while (rt->real_time() < end) rt->frame(dt);
  }
};

}  // namespace test_world
