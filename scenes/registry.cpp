#include "scenes/registry.h"

#include "state/scenes.h"

namespace scenes {

void register_all(eng::Runtime& rt) {
  rt.register_scene(std::string(state::scenes::kBoot), build_boot);
  // Stands in for the menu until the front end exists: a page with the
  // title, so that the boot scene has somewhere to go.
  rt.register_scene(std::string(state::scenes::kMainMenu), build_main_menu_placeholder);
}

}  // namespace scenes
