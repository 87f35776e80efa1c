/*
 * Handles the drive's buttons, the escape key and crash damage by switching panels and writing the
 * shared `state::Flags`. Raising `isPause` stops the game manager's clock at once, while the time
 * scale freezes the world, either directly or after a delay through `PauseWait`. The leaving
 * buttons store a route or a level number before they load a scene. `Crashed` adds up damage until
 * the crash panel opens, and `Crashed_ok` then passes the failure on to "GameManager".
 */
#include "driving/ui_controller.h"

#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "kit/adverts/adverts.h"
#include "kit/loading/loading_screen.h"
#include "state/flags.h"
#include "state/keys.h"
#include "state/saturate.h"
#include "state/scenes.h"

namespace driving {

namespace {

// The advertising component on the object "Admob", found at the moment of the call.
kit::Adverts* find_adverts(eng::Runtime& rt) {
  eng::Node* admob = rt.find("Admob");
  return admob ? admob->get<kit::Adverts>() : nullptr;
}

// Writes a decimal number the way the damage total is logged ("70", "17.5").
std::string decimal(float v) {
  // `std::to_string` writes six decimals: "17.500000" is cut to "17.5", and "70.000000" to "70."
  // and then, without the point, to "70".
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::span<const eng::Operation> UIController::operations() const {
  // Static, because the returned span refers to the table after the call has ended.
  static const eng::Operation ops[] = {
      eng::op<&UIController::Pause>("Pause"),
      eng::op<&UIController::Resume>("Resume"),
      eng::op<&UIController::Settings>("Settings"),
      eng::op<&UIController::OK>("OK"),
      eng::op<&UIController::Yes>("Yes"),
      eng::op<&UIController::No>("No"),
      eng::op<&UIController::Retry>("Retry"),
      eng::op<&UIController::MainMenu>("MainMenu"),
      eng::op<&UIController::Next>("Next"),
      eng::op<&UIController::SelectionBtn>("SelectionBtn"),
      eng::op<&UIController::MoreGames>("MoreGames"),
      eng::op<&UIController::Crashed>("Crashed"),
      eng::op<&UIController::Crashed_ok>("Crashed_ok"),
      eng::op<&UIController::ButtonClick>("ButtonClick"),
  };
  return ops;
}

// --------------------------------------------------------------- set-up

void UIController::on_start() {
  eng::Runtime& rt = runtime();
  state::Flags& f = state::flags(runtime());
  // The previous drive may have ended, or been left, with the time scale at 0.
  rt.set_time_scale(1.0f);
  isCrash = false;
  // A missing panel ends the set-up here, so the flags, `ClickSound` and the advert requests below
  // are then left undone.
  if (!PausePanel) return warn(*this, "PausePanel is not set");
  PausePanel->set_active(false);
  if (!DamagePanel) return warn(*this, "DamagePanel is not set");
  DamagePanel->set_active(false);
  f.isPause = false;
  f.isParked = false;
  ClickSound = node().get<eng::AudioSource>();
  if (kit::Adverts* ads = find_adverts(rt)) {
    // Both adverts are requested ahead of use: `Pause` shows the rewarded one and `AdWait` the
    // interstitial, and each then requests the next.
    ads->RequestInterstitial();
    ads->RequestRewardedVideo();
  }
}

void UIController::ButtonClick() {
  if (!state::keys::yes(runtime().store().read(state::keys::kSound))) return;
  if (!ClickSound) return warn(*this, "no click sound");
  ClickSound->play();
}

// --------------------------------------------------------------- escape watch

void UIController::on_update() {
  state::Flags& f = state::flags(runtime());
  // `Pause`, `Settings` and this exit prompt all raise `isPause`, as does a finished bay, so
  // escape does nothing while one of them holds the flag.
  if (!runtime().input().pressed(kEscapeKey) || f.isPause) return;
  // The exit prompt freezes at once, unlike `Pause`, which lets its delay pass first.
  runtime().set_time_scale(0.0f);
  ButtonClick();
  if (!ExitPanel) return warn(*this, "ExitPanel is not set");
  ExitPanel->set_active(true);
  if (!GamePlayUI) return warn(*this, "GamePlayUI is not set");
  GamePlayUI->set_active(false);
  f.isPause = true;
  runtime().send_upwards(node(), "SoundPause", {}, eng::Receiver::Optional);
}

void UIController::Yes() {
  ButtonClick();
  runtime().device().quit();
}

void UIController::No() {
  ButtonClick();
  state::flags(runtime()).isPause = false;
  // Cancels a freeze that `PauseWait` may still have waiting; otherwise it could stop the game
  // again after the player chose to go on.
  pause_pending_ = false;
  if (!ExitPanel) return warn(*this, "ExitPanel is not set");
  ExitPanel->set_active(false);
  if (!GamePlayUI) return warn(*this, "GamePlayUI is not set");
  GamePlayUI->set_active(true);
  runtime().set_time_scale(1.0f);
  runtime().send_upwards(node(), "SoundResume", {}, eng::Receiver::Optional);
}

// --------------------------------------------------------------- pause

void UIController::Pause() {
  // The flag stops the drive's clock right away, although the world keeps moving until `PauseWait`
  // sets the time scale to 0.
  state::flags(runtime()).isPause = true;
  ButtonClick();
  if (!PausePanel) return warn(*this, "PausePanel is not set");
  PausePanel->set_active(true);
  if (!GamePlayUI) return warn(*this, "GamePlayUI is not set");
  GamePlayUI->set_active(false);
  start_sequence(PauseWait());
  if (kit::Adverts* ads = find_adverts(runtime())) {
    ads->ShowRewardedVideo();
    ads->RequestRewardedVideo();
  }
  runtime().send_upwards(node(), "SoundPause", {}, eng::Receiver::Optional);
}

eng::Sequence UIController::PauseWait() {
  // The freeze belongs to this pause only: a Resume, No, OK or Retry in the
  // meantime ends it, and a later Pause starts a generation of its own.
  const std::uint32_t mine = ++pause_generation_;
  pause_pending_ = true;
  co_await eng::wait_seconds(kPauseFreezeDelay);
  // Pause, Resume and Pause again within the delay leaves two sequences waiting. The first wakes
  // with `mine` 1 against a generation of 2 and ends; only the second freezes. The flag alone
  // could not tell them apart, since the second Pause has raised it again.
  if (!pause_pending_ || mine != pause_generation_) co_return;
  pause_pending_ = false;
  runtime().set_time_scale(0.0f);
}

void UIController::Resume() {
  // The time scale, the pending freeze and the flag are restored before the panel checks, so a
  // missing panel cannot keep the game paused.
  runtime().set_time_scale(1.0f);
  pause_pending_ = false;
  ButtonClick();
  state::flags(runtime()).isPause = false;
  if (!GamePlayUI) return warn(*this, "GamePlayUI is not set");
  GamePlayUI->set_active(true);
  if (!PausePanel) return warn(*this, "PausePanel is not set");
  PausePanel->set_active(false);
  runtime().send_upwards(node(), "SoundResume", {}, eng::Receiver::Optional);
}

void UIController::Settings() {
  // Raises the pause flag but leaves the time scale alone, so the drive's clock stops without this
  // method freezing the world.
  state::flags(runtime()).isPause = true;
  ButtonClick();
  if (!SettingPanel) return warn(*this, "SettingPanel is not set");
  SettingPanel->set_active(true);
}

void UIController::OK() {
  runtime().set_time_scale(1.0f);
  // `OK` also drops a pending freeze, because it sets the time scale back to 1 and a late
  // `PauseWait` would undo that.
  pause_pending_ = false;
  ButtonClick();
  state::flags(runtime()).isPause = false;
  if (!SettingPanel) return warn(*this, "SettingPanel is not set");
  SettingPanel->set_active(false);
}

// --------------------------------------------------------------- leaving

void UIController::Retry() {
  eng::Runtime& rt = runtime();
  // Retry can be pressed on a pause or end panel, where the time scale may already be 0.
  rt.set_time_scale(1.0f);
  pause_pending_ = false;
  ButtonClick();
  if (!Loading) return warn(*this, "Loading is not set");
  Loading->set_active(true);
  // The name search only finds shown panels; the one hidden is the field's.
  const std::pair<const char*, eng::Node*> shown[] = {
      {"PausePanel", PausePanel}, {"LevelFailed", LevelFailed}, {"LevelComplete", LevelComplete}};
  for (const auto& [name, panel] : shown) {
    // A name that is not found means there is nothing to hide, so an empty field matters only when
    // its panel is on screen.
    if (!rt.find(name)) continue;
    if (!panel) return warn(*this, std::string(name) + " is not set");
    panel->set_active(false);
  }
  auto* screen = Loading->get<kit::LoadingScreen>();
  if (!screen) return warn(*this, "no loading screen on \"" + Loading->name() + "\"");
  // The load is started before the advert sequence, so the advert's delay does not hold it back.
  screen->Load(std::string(state::scenes::kGamePlay));
  start_sequence(AdWait());
}

eng::Sequence UIController::AdWait() {
  co_await eng::wait_seconds(kAdDelay);
  // The advert object is looked up after the wait, so no pointer to it is kept across the delay.
  if (kit::Adverts* ads = find_adverts(runtime())) {
    ads->ShowInterstitial();
    ads->RequestInterstitial();
  }
}

void UIController::LeaveToMenu() { runtime().load_scene(state::scenes::kMainMenu); }

void UIController::MainMenu() {
  ButtonClick();
  // The route is kept in the shared flags and must be set before the scene is loaded.
  state::flags(runtime()).route = std::string(state::kRouteMain);
  LeaveToMenu();
}

void UIController::Next() {
  ButtonClick();
  eng::SettingsStore& store = runtime().store();
  // Stores the following level as the current one, so 4 becomes 5; at the integer limit the number
  // stays put.
  store.write(state::keys::kLevelNumber, state::sat_add(store.read(state::keys::kLevelNumber), 1));
  state::flags(runtime()).route = std::string(state::kRouteLevels);
  LeaveToMenu();
}

void UIController::SelectionBtn(const std::string& mode) {
  ButtonClick();
  // The caller's text becomes the route unchanged, with no check against the known routes.
  state::flags(runtime()).route = mode;
  LeaveToMenu();
}

void UIController::MoreGames() {
  ButtonClick();
  runtime().device().open_store_page(eng::StorePage::More);
}

// --------------------------------------------------------------- crash damage

void UIController::Crashed(float damage) {
  // Damage is added on every call, even after the crash panel has opened or the game is over; only
  // the panel is held back by `isCrash` and `gameOver`.
  BusDamage += damage;
  start_sequence(DamageimgCOntrol());
  eng::log(decimal(BusDamage));
  state::Flags& f = state::flags(runtime());
  if (BusDamage >= kDamageLimit && !isCrash && !f.gameOver) {
    // `isCrash` lets the panel open once and keeps later hits from showing the damage indicator.
    // `isParked` stops the bay's slider from filling.
    isCrash = true;
    f.isParked = true;
    if (!CrashPanel) return warn(*this, "CrashPanel is not set");
    CrashPanel->set_active(true);
    if (!GamePlayUI) return warn(*this, "GamePlayUI is not set");
    GamePlayUI->set_active(false);
    if (!DamagePanel) return warn(*this, "DamagePanel is not set");
    DamagePanel->set_active(false);
  }
}

eng::Sequence UIController::DamageimgCOntrol() {
  // No indicator once the drive is lost, so it does not appear over the crash or failure panel.
  if (state::flags(runtime()).gameOver || isCrash) co_return;
  if (!DamagePanel) {
    warn(*this, "DamagePanel is not set");
    co_return;
  }
  DamagePanel->set_active(true);
  co_await eng::wait_seconds(kDamageIndicatorTime);
  DamagePanel->set_active(false);
}

void UIController::Crashed_ok() {
  ButtonClick();
  if (!CrashPanel) return warn(*this, "CrashPanel is not set");
  CrashPanel->set_active(false);
  // The level fails only now, when the player confirms the crash. The message reaches
  // `gameManager::StartMissionFailed`, which records the reason and starts the failure sequence.
  eng::Node* gm = runtime().find("GameManager");
  if (!gm) return warn(*this, "no object named \"GameManager\"; the level does not fail");
  runtime().send(*gm, "MissionFailed");
}

}  // namespace driving
