#pragma once
// `DriveHud`: the drive's displays beside the panels, refreshed every frame
// from the game's state:
//   - guidance: an arrow pointing to the active bay as the camera sees it
//     (up is straight ahead on screen), with the distance in metres
//   - the level ("Level 3 / 15"), a damage meter that stays (the damage so
//     far against the limit), the speed and the gear (R when reversing)
//   - the crash and completion panels' damage, the completion panel's time,
//     the failure panel's reason
//   - which driving controls show: the on-screen buttons once the screen has
//     been touched in this run of the game, on a phone, or when the stored
//     "Touch Controls" reads 1 (the settings panel's toggle); else a small
//     card of the keys
// Every field may be left empty; its display is then skipped.
#include <span>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace kit {
class Vehicle;
}

namespace driving {

class gameManager;
class UIController;
class Parking;

class DriveHud : public eng::Component {
 public:
  // --- scene fields
  eng::Node* BayGuide = nullptr;  // holds the arrow and the distance; hidden without a bay
  eng::IconImage* BayArrow = nullptr;
  eng::Text* BayDistance = nullptr;
  eng::Text* LevelText = nullptr;
  eng::FillImage* DamageBar = nullptr;
  eng::Text* DamageValue = nullptr;
  eng::Text* SpeedText = nullptr;
  eng::Text* GearText = nullptr;
  eng::Node* TouchButtons = nullptr;  // the on-screen driving buttons
  eng::Node* KeyHint = nullptr;  // the key card shown instead of them
  eng::Toggle* touchToggle = nullptr;  // the settings panel's "On-screen controls"
  eng::Text* CrashDamage = nullptr;  // the crash panel's damage line
  eng::Text* CompleteTime = nullptr;
  eng::Text* CompleteDamage = nullptr;
  eng::Text* FailReason = nullptr;

  static constexpr const char* kTimeRanOut = "Time ran out";
  static constexpr const char* kHere = "Here";
  static constexpr float kHereDistance = 2.0f;  // metres: nearer, the guide says kHere
  static constexpr const char* kWrecked = "Your vehicle was wrecked";

  void on_start() override;
  void on_update() override;
  // The arrow after the cameras have moved this frame.
  void on_late_update() override;

  // --- operations
  void TouchControls();  // the toggle changed: stores the choice
  std::span<const eng::Operation> operations() const override;

  // --- state (for tests)
  bool touch_layout() const { return touch_layout_; }
  float bay_distance() const { return bay_distance_; }  // metres on the ground; negative without a bay

  // "1:05.3": minutes, seconds and tenths of a drive's time.
  static std::string FormatDriveTime(float seconds);

 private:
  void refresh_layout();
  void find_parts();

  gameManager* gm_ = nullptr;
  UIController* ui_ = nullptr;
  eng::Node* vehicle_ = nullptr;
  kit::Vehicle* physics_ = nullptr;
  eng::Node* eye_ = nullptr;  // the camera that draws the drive
  Parking* bay_ = nullptr;
  bool touch_layout_ = false;
  bool layout_set_ = false;
  float bay_distance_ = -1.0f;
};

}  // namespace driving
