/*
 * Assembles the rows of the controls card as plain strings, section by section. controls_sheet
 * reads the binding constants, keys_of and pair_of join the codes of a binding into one cell, and
 * key_label turns each code into the name shown. A key changed in its constant therefore shows up
 * here by itself, while the texts written out below, such as the pointer column and Alt+Enter,
 * have to be kept in step by hand.
 */
#include "scenes/controls_sheet.h"

#include <cctype>

#include "driving/ui_controller.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/ui/focus.h"
#include "frontend/menu_controller.h"
#include "kit/camera/camera_manager.h"
#include "kit/vehicle/driver_keys.h"

namespace scenes {

std::string key_label(int code) {
  namespace k = eng::key;
  switch (code) {
    case k::kUp: return "Up";
    case k::kDown: return "Down";
    case k::kLeft: return "Left";
    case k::kRight: return "Right";
    case k::kSpace: return "Space";
    case k::kLeftShift: return "Shift";
    case k::kLeftCtrl: return "Ctrl";
    case k::kEscape: return "Esc";
    case k::kReturn: return "Enter";
    case k::kBackspace: return "Backspace";
    case k::kTab: return "Tab";
    case k::kF11: return "F11";
    case k::kF12: return "F12";
    default: break;
  }
  // Codes 33 to 126 are shown as their upper-case character, so 119 ('w') gives "W". The range
  // check also keeps toupper within the values it accepts; other codes get the engine's own name.
  if (code > 32 && code < 127) return std::string(1, static_cast<char>(std::toupper(code)));
  return eng::key_name(code);
}

namespace {

std::string keys_of(const kit::DriverBinding& b) {
  std::string out;
  for (int k : b.keys) {
    // Skipping zero entries leaves no stray comma, and a binding with nothing but zeros gives the
    // empty string that marks a row without a key.
    if (k == 0) continue;
    if (!out.empty()) out += ", ";
    out += key_label(k);
  }
  return out;
}

// Two bindings on one line: "Left, A / Right, D".
std::string pair_of(const kit::DriverBinding& a, const kit::DriverBinding& b) {
  return keys_of(a) + " / " + keys_of(b);
}

}  // namespace

// Sections and rows are listed in the order written here. Steering takes its gamepad text from the
// left binding alone, so that text has to cover both directions.
std::vector<ui::ControlsSection> controls_sheet() {
  using kit::driver::kAccelerate, kit::driver::kBrake, kit::driver::kSteerLeft, kit::driver::kSteerRight,
      kit::driver::kHandbrake, kit::driver::kBoost;
  // The arrows are named by key code, not through a FocusNavigator constant, so other focus keys
  // would need a change here.
  const std::string arrows = key_label(eng::key::kUp) + ", " + key_label(eng::key::kDown) + ", " +
                             key_label(eng::key::kLeft) + ", " + key_label(eng::key::kRight);
  std::vector<ui::ControlsSection> out;
  out.push_back(
      {"Driving",
       {
           {std::string(kAccelerate.action), keys_of(kAccelerate), std::string(kAccelerate.pad), "Pedal on screen"},
           {std::string(kBrake.action), keys_of(kBrake), std::string(kBrake.pad), "Pedal on screen"},
           {"Steer", pair_of(kSteerLeft, kSteerRight), std::string(kSteerLeft.pad), "Arrows on screen, or tilt"},
           {std::string(kHandbrake.action), keys_of(kHandbrake), std::string(kHandbrake.pad), "Button on screen"},
           {std::string(kBoost.action), keys_of(kBoost), std::string(kBoost.pad), ""},
           {"Camera view", key_label(kit::CameraManager::kDefaultCycleKey), "", "Camera button"},
           {"Pause", "", "", "Pause button"},
           // Escape during a drive asks whether to leave the game, as on the menu.
           {"Leave the game", key_label(driving::UIController::kEscapeKey), "", ""},
       }});
  out.push_back({"Menu",
                 {
                     {"Move the focus", arrows, "D-pad, left stick", ""},
                     {"Press", key_label(eng::FocusNavigator::kKeyPress), "South button", "Click, tap"},
                     {"Back", key_label(eng::FocusNavigator::kKeyBack), "East button", "Back button"},
                     {"Leave the game", key_label(frontend::menuController::kExitKey), "", ""},
                 }});
  out.push_back({"Window",
                 {
                     {"Full screen", key_label(eng::kFullscreenKey) + ", Alt+Enter", "", ""},
                     {"Screenshot", key_label(eng::kScreenshotKey), "", ""},
                 }});
  return out;
}

}  // namespace scenes
