/*
 * Ties the name of each fixture scene to the function that builds it.
 */
#include "fixture_scenes/register.h"

#include "fixture_scenes/physics_test.h"
#include "fixture_scenes/scenario_test.h"

namespace fixture_scenes {

void register_fixture_scenes(eng::Runtime& rt) {
  rt.register_scene(kTestScene, build_scenario_test);
  rt.register_scene(std::string(kPhysicsTest), build_physics_test);
}

}  // namespace fixture_scenes
