#include "scenes/registry.h"

#include "scenes/gameplay.h"
#include "scenes/menu/menu_scene.h"
#include "state/scenes.h"

namespace scenes {

void register_all(eng::Runtime& rt) {
  rt.register_scene(std::string(state::scenes::kBoot), build_boot);
  rt.register_scene(std::string(state::scenes::kMainMenu), build_main_menu);
  rt.register_scene(std::string(state::scenes::kGamePlay), build_gameplay);
}

}  // namespace scenes
