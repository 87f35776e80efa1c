#include "scenes/registry.h"

#include "scenes/gameplay.h"
#include "state/scenes.h"

namespace scenes {

void register_all(eng::Runtime& rt) {
  rt.register_scene(std::string(state::scenes::kBoot), build_boot);
  // Stands in for the menu until the front end exists: one page to pick a
  // vehicle, an open level and a mode (scenes/drive_chooser.h).
  rt.register_scene(std::string(state::scenes::kMainMenu), build_main_menu_placeholder);
  rt.register_scene(std::string(state::scenes::kGamePlay), build_gameplay);
}

}  // namespace scenes
