// parking_dev: the game's executable with the fixture scenes ("ScenarioTest",
// "PhysicsTest") registered beside the game's own, for the tests that play
// them through the command line.
#include "app/game_main.h"
#include "fixture_scenes/register.h"

int main(int argc, char** argv) {
  app::RunOptions o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  return app::run(argc, argv, o);
}
