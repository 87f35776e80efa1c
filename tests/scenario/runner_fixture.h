#pragma once
// Runs scenario scripts in this process, by default against the runner's
// fixture scene.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "fixture_scenes/register.h"
#include "fixture_scenes/scenario_test.h"
#include "scenario/runner.h"
#include "scenario/scene_dump.h"

namespace scenario_test {

struct Played {
  scenario::Result result;
  std::string out, err;
  std::string all() const { return out + err; }
};

// `state` receives the game's state after the script (scenario::describe_state).
inline Played run_script(const std::string& text,
                         const std::string& scene = fixture_scenes::kTestScene,
                         scenario::Recorder* recorder = nullptr,
                         std::string* state = nullptr) {
  std::ostringstream out, err;
  scenario::Options o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  o.scene = scene;
  o.recorder = recorder;
  scenario::Runner runner(o, out, err);
  Played r;
  r.result = runner.run(text, "test.scn");
  r.out = out.str();
  r.err = err.str();
  if (state) *state = scenario::describe_state(runner.host());
  return r;
}

struct RunnerTest : ::testing::Test {
  void SetUp() override { eng::Log::instance().set_echo(false); }
};

}  // namespace scenario_test
