#pragma once
// What the controls card lists, read from where each binding is defined: the
// vehicle's keys and gamepad controls (kit/vehicle/driver_keys.h), the camera
// key, the drive's pause key, the menu's focus keys and the window's keys.
#include <string>
#include <vector>

#include "scenes/common/controls_card.h"

namespace scenes {

// The card's sections: driving, menu, window.
std::vector<ui::ControlsSection> controls_sheet();

// How the card names an engine key code ("Up", "W", "Space", "F12").
std::string key_label(int code);

}  // namespace scenes
