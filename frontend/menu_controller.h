#pragma once
// `menuController`: runs the menu scene from the object "MenuManager". It
// owns the page model of the front end (which page shows), the first-run
// defaults of the stored settings, the sound and music switches, the exit
// prompt, the two app-store links, the advert calls at each page change and
// the hand-over to the driving scene through the loading screen.
//
// Road of a drive: main page -> Play -> vehicle page -> a vehicle button
// (VehicleSelectedButton) -> that vehicle type's store -> its play control
// (StoreToLevelSelection) -> the level page -> a level button (LevelManager,
// then the named message "LevelsSelection") -> the mode page -> a mode button
// (ModeSelected) -> the loading panel -> "GamePlay".
//
// A missing reference stops an operation at the step that needs it (the
// steps before it stay done) and writes one log line naming the operation
// and the field.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
}

namespace frontend {

class menuController : public eng::Component {
 public:
  static constexpr double kAdvertDelay = 0.2;  // seconds of game time between the load and the rewarded video
  static constexpr std::int32_t kFirstCash = 1000;
  static constexpr int kExitKey = eng::key::kEscape;  // the exit prompt

  eng::Node* MainMenu = nullptr;
  eng::Node* level = nullptr;
  std::vector<eng::Node*> LevelSelection;  // the level grid of each vehicle type, by type index
  eng::Node* Loading = nullptr;  // carries kit::LoadingScreen
  eng::Node* SettingPanel = nullptr;
  eng::Node* ModeSelection = nullptr;
  eng::Node* ExitPanel = nullptr;
  eng::Node* VehicleSelection = nullptr;
  std::vector<eng::Node*> JeepStore;
  std::vector<eng::Node*> RiskshawStore;
  std::vector<eng::Node*> BussStore;
  bool isExit = false;
  eng::Toggle* Sound = nullptr;
  eng::Toggle* Music = nullptr;
  // The desktop's rows of the settings page: the unasked house adverts, and
  // the graphics quality (one button per level, low, medium, high; the
  // chosen one drawn in `chosenColor`, the others in `otherColor`).
  eng::Toggle* Adverts = nullptr;
  std::vector<eng::Button*> Quality;
  eng::vec4 chosenColor{0.22f, 0.72f, 0.40f, 1.0f};
  eng::vec4 otherColor{0.86f, 0.89f, 0.94f, 1.0f};
  // The controls card's dialog (scenes/common/controls_card.h): its help
  // button opens it; it opens by itself at the first menu visit of an
  // installation, in the runs that allow it (state/controls_card.h).
  eng::Node* ControlsCard = nullptr;

  void on_create() override;  // creation step
  void on_start() override;  // entry routing
  void on_update() override;  // escape watch

  // --- operations bound to the menu's buttons and toggles
  void Play();
  void Settings();
  void OK();
  void SoundButton();
  void MusicButton();
  void RateApp();
  void MoreGames();
  void VehicleSelectedButton(std::int32_t val);
  void VehicleBack();
  void BackFromStore();
  void StoreToLevelSelection();
  void LevelsBack();
  void LevelsSelection(const std::string& ignored);  // the named message from the level grid
  void ModeBack();
  void ModeSelected(const std::string& mode);
  void ButtonClick();
  void AdvertsButton();
  void GraphicsQuality(std::int32_t choice);  // 1 low, 2 medium, 3 high
  void yes();
  void no();

  eng::Sequence Wait();

  std::span<const eng::Operation> operations() const override;

  eng::AudioSource* click_source() const { return ClickSound; }

 private:
  // The click of the operation `op`: false (with a log line) when the stored
  // "Sound" is on and there is no click source, which stops the operation.
  bool Click(const char* op);
  // Shows or hides a page field; false (with a log line) when it is not set.
  bool Show(const char* op, const char* field, eng::Node* page, bool on);
  // The store objects of a vehicle type, or null for an unknown type.
  std::vector<eng::Node*>* StoreOf(std::int32_t vehicle);
  const char* StoreField(std::int32_t vehicle) const;
  // Shows or hides every object of a store, in array order.
  bool ShowStore(const char* op, std::int32_t vehicle, bool on);
  // Shows or hides the level grid of the stored vehicle type.
  bool ShowGrid(const char* op, bool on);
  // The two advert pairs that end the page changes.
  void AdvertsA(const char* op);  // show the interstitial, request another
  void AdvertsB(const char* op);  // show the rewarded video, request another

  void ShowChosenQuality();

  eng::AudioSource* ClickSound = nullptr;
};

}  // namespace frontend
