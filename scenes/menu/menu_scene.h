#pragma once
// The menu scene "MainMenu": the front end's pages, level grids and paint
// stores, built from content/menu.json and the vehicles' paints in
// content/vehicles.json. Object names are listed in docs/scenes.md.
//
// Roots:
//   Main Camera        the camera of the pages with nothing 3D behind them
//   Sun                the showrooms' light and look
//   MenuManager        menuController and its click
//   BgMusic            the menu's music loop and musicController
//   RikshawShowroom, JeepShowroom, BusShowroom (inactive)
//                      a store's showroom: every paint scheme of that vehicle
//                      standing at its itemPos, and StoreCamera
//   Canvas             FocusNavigator; the pages: MainMenu, SettingPanel,
//                      VehicleSelection (with the three vehicles and
//                      VehicleCamera), StoreManagerRikshaw, StoreManager,
//                      StoreManagerBus, level (LevelManager; AutoLevels,
//                      JeepLevels, BusLevels), ModeSelection, Loading, ExitPanel
//   Admob              kit::Adverts; a finished rewarded video pays the store shown
#include "engine/core/scene.h"

namespace scenes {

// Builds the menu scene (registered as "MainMenu").
void build_main_menu(eng::Scene& s);

}  // namespace scenes
