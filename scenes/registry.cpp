/*
 * Pairs scene names from state/scenes.h with the functions that build them and hands the pairs to
 * the runtime. After that a scene is picked by name, so a new one needs both its constant and a
 * line here.
 */
#include "scenes/registry.h"

#include "scenes/gameplay.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/yard/yard.h"
#include "state/scenes.h"

namespace scenes {

void register_all(eng::Runtime& rt) {
  rt.register_scene(std::string(state::scenes::kBoot), build_boot);
  rt.register_scene(std::string(state::scenes::kMainMenu), build_main_menu);
  rt.register_scene(std::string(state::scenes::kGamePlay), build_gameplay);
  // The machine yard, reached with --machines (scenes/yard/).
  rt.register_scene(std::string(state::scenes::kMachineSelector), yard::build_selector);
  // The machine builders look up their content by these same constants, so a name and its builder
  // must stay paired.
  rt.register_scene(std::string(state::scenes::kExcavator), yard::build_excavator);
  rt.register_scene(std::string(state::scenes::kCrane), yard::build_crane);
  rt.register_scene(std::string(state::scenes::kBulldozer), yard::build_bulldozer);
  rt.register_scene(std::string(state::scenes::kLifter), yard::build_lifter);
  rt.register_scene(std::string(state::scenes::kDumper), yard::build_dumper);
  rt.register_scene(std::string(state::scenes::kCarrier), yard::build_carrier);
  rt.register_scene(std::string(state::scenes::kLoader), yard::build_loader);
}

}  // namespace scenes
