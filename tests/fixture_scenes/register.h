#pragma once
// The scenes that exist for tests and benchmarks only: "ScenarioTest" (the
// scenario runner's fixture) and "PhysicsTest" (a yard for the physics and
// the vehicles). The shipped game never registers them; the test builds of
// the game (parking_dev, the test binaries, the benchmarks) add them with
// this function.
#include "engine/core/runtime.h"
#include "host/host.h"

namespace fixture_scenes {

void register_fixture_scenes(eng::Runtime& rt);

// Options of a game that also offers the fixture scenes.
inline host::Options host_options() {
  host::Options o;
  o.extra_scenes = register_fixture_scenes;
  return o;
}

}  // namespace fixture_scenes
