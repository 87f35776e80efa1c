#pragma once
// `UIController`: the panel controller of the drive, on "UIManager". It sets
// the panels and the pause/parked flags up, watches the escape key for the
// exit prompt, runs pause/resume/settings (with the pause's 2 s delayed
// freeze), the ways out (retry through the loading screen, back to the menu
// with a routing value, next level, more games, quit), crash damage with its
// indicator and crash panel, and the advert calls at start, on pause and
// after a retry.
#include <cstdint>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"

namespace eng {
class Node;
}

namespace driving {

class UIController : public eng::Component {
 public:
  static constexpr float kDamageLimit = 100.0f;
  static constexpr double kPauseFreezeDelay = 2.0;
  static constexpr double kDamageIndicatorTime = 1.5;
  static constexpr double kAdDelay = 0.3;
  static constexpr int kEscapeKey = 27;

  eng::Node* PausePanel = nullptr;
  eng::Node* LevelFailed = nullptr;
  eng::Node* LevelComplete = nullptr;
  eng::Node* ExitPanel = nullptr;
  eng::Node* GamePlayUI = nullptr;
  eng::Node* CrashPanel = nullptr;
  eng::Node* Loading = nullptr;  // carries kit::LoadingScreen
  eng::Node* DamagePanel = nullptr;
  eng::Node* SettingPanel = nullptr;
  bool isCrash = false;  // the damage limit was reached in this drive
  float BusDamage = 0.0f;
  eng::AudioSource* ClickSound = nullptr;

  void on_start() override;
  void on_update() override;  // escape watch

  // --- operations bound to the panels' buttons
  void Pause();
  void Resume();
  void Settings();
  void OK();
  void Yes();
  void No();
  void Retry();
  void MainMenu();
  void Next();
  void SelectionBtn(const std::string& mode);
  void MoreGames();
  void Crashed(float damage);
  void Crashed_ok();
  void ButtonClick();

  // The timed sequences.
  eng::Sequence PauseWait();
  eng::Sequence AdWait();
  eng::Sequence DamageimgCOntrol();

  std::span<const eng::Operation> operations() const override;

 private:
  void LeaveToMenu();
  // Each Pause starts a new generation; Resume, No, OK and Retry end it. The
  // delayed freeze only acts when its own pause is still the current one.
  std::uint32_t pause_generation_ = 0;
  bool pause_pending_ = false;
};

}  // namespace driving
