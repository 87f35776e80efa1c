/*
 * Drives the menu scene by switching page nodes on and off and keeping the choices that lead to a
 * drive. Creation prepares the stored settings and widgets, start picks the first page from the
 * route flag, and after that the bound operations move between pages. The stored vehicle type
 * links them: a vehicle button writes it, and the later store and grid changes read it back.
 * Nearly every operation is a chain of checked steps that ends at the first failure, so the order
 * of steps decides what has already changed when one fails. Page changes between vehicle, store,
 * level and mode finish with an advert pair.
 */
#include "frontend/menu_controller.h"

#include <string>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "frontend/click_sound.h"
#include "kit/adverts/adverts.h"
#include "kit/loading/loading_screen.h"
#include "state/adverts.h"
#include "state/controls_card.h"
#include "state/flags.h"
#include "state/graphics_quality.h"
#include "state/keys.h"
#include "state/scenes.h"

namespace frontend {

namespace k = state::keys;

namespace {

constexpr const char* kAdmob = "Admob";
constexpr const char* kBgMusic = "BgMusic";

std::string missing(const char* op, const char* field) { return std::string(op) + ": " + field + " is not set"; }

}  // namespace

// The table is a function-local static, so it is built once and the returned span stays valid
// after the call.
std::span<const eng::Operation> menuController::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&menuController::Play>("Play"),
      eng::op<&menuController::Settings>("Settings"),
      eng::op<&menuController::OK>("OK"),
      eng::op<&menuController::SoundButton>("SoundButton"),
      eng::op<&menuController::MusicButton>("MusicButton"),
      eng::op<&menuController::RateApp>("RateApp"),
      eng::op<&menuController::MoreGames>("MoreGames"),
      eng::op<&menuController::VehicleSelectedButton>("VehicleSelectedButton"),
      eng::op<&menuController::VehicleBack>("VehicleBack"),
      eng::op<&menuController::BackFromStore>("BackFromStore"),
      eng::op<&menuController::StoreToLevelSelection>("StoreToLevelSelection"),
      eng::op<&menuController::LevelsBack>("LevelsBack"),
      eng::op<&menuController::LevelsSelection>("LevelsSelection"),
      eng::op<&menuController::ModeBack>("ModeBack"),
      eng::op<&menuController::ModeSelected>("ModeSelected"),
      eng::op<&menuController::ButtonClick>("ButtonClick"),
      eng::op<&menuController::yes>("yes"),
      eng::op<&menuController::no>("no"),
      eng::op<&menuController::AdvertsButton>("AdvertsButton"),
      eng::op<&menuController::GraphicsQuality>("GraphicsQuality"),
  };
  return ops;
}

// --------------------------------------------------------------- helpers

bool menuController::Click(const char* op) { return click_if_sound_on(*this, ClickSound, op); }

void menuController::ButtonClick() { Click("ButtonClick"); }

// The result lets callers join steps with ||, where the first missing page skips everything to its
// right. The field name is passed in only for the log line.
bool menuController::Show(const char* op, const char* field, eng::Node* page, bool on) {
  if (!page) {
    warn(*this, missing(op, field));
    return false;
  }
  page->set_active(on);
  return true;
}

// The indices must agree with the vehicle numbers in the StoreKind rows of
// frontend/store_manager.h: 0 rickshaw, 1 jeep, 2 bus. They follow neither the order of the fields
// in the header nor the order of the store classes.
std::vector<eng::Node*>* menuController::StoreOf(std::int32_t vehicle) {
  switch (vehicle) {
    case 0: return &RiskshawStore;
    case 1: return &JeepStore;
    case 2: return &BussStore;
    default: return nullptr;
  }
}

// The default stands for type 2 only, because ShowStore leaves before asking for a name when
// StoreOf finds no store.
const char* menuController::StoreField(std::int32_t vehicle) const {
  switch (vehicle) {
    case 0: return "RiskshawStore";
    case 1: return "JeepStore";
    default: return "BussStore";
  }
}

bool menuController::ShowStore(const char* op, std::int32_t vehicle, bool on) {
  std::vector<eng::Node*>* store = StoreOf(vehicle);
  if (!store) return true;  // an unknown vehicle type has no store to show or hide
  for (std::size_t i = 0; i < store->size(); ++i) {
    eng::Node* n = (*store)[i];
    // An empty slot ends the loop where it stands. With three objects and slot 1 unset, object 0
    // has been switched, object 2 has not, and the caller skips its remaining steps.
    if (!n) {
      warn(*this, std::string(op) + ": " + StoreField(vehicle) + "[" + std::to_string(i) + "] is not set");
      return false;
    }
    n->set_active(on);
  }
  return true;
}

bool menuController::ShowGrid(const char* op, bool on) {
  const std::int32_t vehicle = runtime().store().read(k::kVehicle);
  // The stored number is checked before it is used as an index, since it comes from the settings
  // and may not match the scene. With three grids, 0 to 2 pass, while -1 and 3 are logged and
  // refused.
  if (vehicle < 0 || static_cast<std::size_t>(vehicle) >= LevelSelection.size()) {
    warn(*this,
         std::string(op) + ": LevelSelection has no grid for the stored vehicle type " + std::to_string(vehicle));
    return false;
  }
  eng::Node* grid = LevelSelection[static_cast<std::size_t>(vehicle)];
  if (!grid) {
    warn(*this, std::string(op) + ": LevelSelection[" + std::to_string(vehicle) + "] is not set");
    return false;
  }
  grid->set_active(on);
  return true;
}

namespace {
// The advertising component on "Admob", looked up anew for every call.
kit::Adverts* adverts(const eng::Component& self, const char* op) {
  eng::Node* admob = self.runtime().find(kAdmob);
  kit::Adverts* ads = admob ? admob->get<kit::Adverts>() : nullptr;
  if (!ads)
    eng::warn(self,
              std::string(op) + (admob ? ": no advertising component on \"Admob\"" : ": no object named \"Admob\""));
  return ads;
}
}  // namespace

// The component is fetched a second time after the show, so the request never uses a pointer taken
// before it. If the object is gone by then, the pair ends with a log line.
void menuController::AdvertsA(const char* op) {
  kit::Adverts* ads = adverts(*this, op);
  if (!ads) return;
  ads->ShowInterstitial();
  if (!(ads = adverts(*this, op))) return;
  ads->RequestInterstitial();
}

// Works like AdvertsA, but with the rewarded video; it closes the steps that lead towards a drive,
// from choosing a vehicle to loading.
void menuController::AdvertsB(const char* op) {
  kit::Adverts* ads = adverts(*this, op);
  if (!ads) return;
  ads->ShowRewardedVideo();
  if (!(ads = adverts(*this, op))) return;
  ads->RequestRewardedVideo();
}

// --------------------------------------------------------------- creation and entry

void menuController::on_create() {
  eng::Runtime& rt = runtime();
  eng::SettingsStore& store = rt.store();
  // 1. A drive may have left the game frozen; the menu always runs.
  rt.set_time_scale(1.0f);
  // 2. The toggles show the stored switches, read before any default is
  //    written, so a first start shows both off. Setting them is display
  //    only: it does not run the switch operations.
  if (!Sound) return warn(*this, missing("creation", "Sound"));
  Sound->set_on_silently(k::yes(store.read(k::kSound)));
  // Leaving here also skips everything below, including the first-run defaults. The first-play
  // mark then stays unwritten, so a later creation with both toggles set still applies them.
  if (!Music) return warn(*this, missing("creation", "Music"));
  Music->set_on_silently(k::yes(store.read(k::kMusic)));
  // 3. First run of this installation.
  if (store.read(k::kFirstPlay) == 0) {
    // The mark that ends the first run is written after the values it guards, so a run cut short
    // between these writes applies the defaults again next time.
    store.write(k::kSound, 1);
    store.write(k::kMusic, 1);
    store.write(k::kCash, kFirstCash);
    store.write(k::kFirstPlay, 1);
  }
  // 4. The click.
  if (auto* src = node().get<eng::AudioSource>()) ClickSound = src;
  // 5, 6. A stored 0 counts as missing, on every creation.
  if (store.read(k::kLevelNumber) == 0) store.write(k::kLevelNumber, 1);
  // Only a zero is replaced: a stored 5 stays 5, while a missing value becomes 2.
  if (store.read(k::kLevelCompleted) == 0) store.write(k::kLevelCompleted, 2);
  // 7.
  isExit = false;
  // The desktop's settings rows show what is stored.
  if (Adverts) Adverts->set_on_silently(state::stored_unasked_adverts(store));
  ShowChosenQuality();
  // The controls card opens by itself once per installation.
  if (ControlsCard && state::controls_card_due(rt)) {
    // The card is marked as seen only in the branch that opened it. A menu with no card set leaves
    // the mark alone, so the card can still open by itself later.
    ControlsCard->set_active(true);
    state::mark_controls_card_seen(rt);
  }
}

// Requests all three advert formats first, so that loading can begin before a page change wants to
// show one. Without the advert component the routing below does not run either, and the pages stay
// as the scene has them.
void menuController::on_start() {
  const char* op = "entry routing";
  kit::Adverts* ads = adverts(*this, op);
  if (!ads) return;
  ads->RequestBanner();
  if (!(ads = adverts(*this, op))) return;
  ads->RequestInterstitial();
  if (!(ads = adverts(*this, op))) return;
  ads->RequestRewardedVideo();

  const state::Flags& f = state::flags(runtime());
  // This route opens straight on the level page with the grid of the stored vehicle type, passing
  // over the main, vehicle and store pages.
  if (f.route_is(state::kRouteLevels)) {
    if (!Show(op, "level", level, true)) return;
    if (!ShowGrid(op, true)) return;
    Show(op, "MainMenu", MainMenu, false);
    return;
  }
  if (!Show(op, "level", level, false)) return;
  if (!ShowGrid(op, false)) return;
  // Only "Main" opens the main page; any other value leaves it as the scene has it.
  if (f.route_is(state::kRouteMain) && !Show(op, "MainMenu", MainMenu, true)) return;
  if (!Show(op, "SettingPanel", SettingPanel, false)) return;
  Show(op, "VehicleSelection", VehicleSelection, false);
}

// The exit prompt answers the key only while the route is the main one, whichever page is showing.
// isExit is set after the panel has appeared, so a missing panel leaves the watch active and each
// new press logs again.
void menuController::on_update() {
  if (!runtime().input().pressed(kExitKey) || isExit) return;
  if (!state::flags(runtime()).route_is(state::kRouteMain)) return;
  if (!Show("escape watch", "ExitPanel", ExitPanel, true)) return;
  isExit = true;
}

// --------------------------------------------------------------- page changes

void menuController::Play() {
  const char* op = "Play";
  // Evaluation runs left to right: click, hide the old page, show the new one. A failure in any of
  // them also leaves out the advert.
  if (!Click(op) || !Show(op, "MainMenu", MainMenu, false) || !Show(op, "VehicleSelection", VehicleSelection, true))
    return;
  AdvertsA(op);
}

void menuController::Settings() {
  const char* op = "Settings";
  if (!Click(op) || !Show(op, "MainMenu", MainMenu, false)) return;
  Show(op, "SettingPanel", SettingPanel, true);
}

void menuController::OK() {
  const char* op = "OK";
  if (!Click(op) || !Show(op, "MainMenu", MainMenu, true)) return;
  Show(op, "SettingPanel", SettingPanel, false);
}

void menuController::VehicleBack() {
  const char* op = "VehicleBack";
  if (!Click(op)) return;
  // Going back to the main route turns the escape watch on again after a start on the level page.
  // It is set before the page steps, so it holds even if one of them fails.
  state::flags(runtime()).route = std::string(state::kRouteMain);
  if (!Show(op, "VehicleSelection", VehicleSelection, false) || !Show(op, "MainMenu", MainMenu, true)) return;
  AdvertsA(op);
}

void menuController::VehicleSelectedButton(std::int32_t val) {
  const char* op = "VehicleSelectedButton";
  if (!Click(op) || !Show(op, "VehicleSelection", VehicleSelection, false)) return;
  // Stored before the store opens, because BackFromStore, StoreToLevelSelection and ShowGrid take
  // the type from here and not from an argument. A val of 1 opens JeepStore now and selects
  // LevelSelection[1] later.
  runtime().store().write(k::kVehicle, val);
  if (!ShowStore(op, val, true)) return;
  AdvertsB(op);
}

void menuController::BackFromStore() {
  const char* op = "BackFromStore";
  // This operation receives no vehicle number, so the store to close is found from the value
  // VehicleSelectedButton wrote.
  if (!ShowStore(op, runtime().store().read(k::kVehicle), false)) return;
  if (!Click(op) || !Show(op, "VehicleSelection", VehicleSelection, true)) return;
  AdvertsA(op);
}

void menuController::StoreToLevelSelection() {
  const char* op = "StoreToLevelSelection";
  if (!ShowStore(op, runtime().store().read(k::kVehicle), false)) return;
  // The click comes last here, so a missing click source holds back only the rewarded video; the
  // level page and its grid are already open.
  if (!Show(op, "level", level, true) || !ShowGrid(op, true) || !Click(op)) return;
  AdvertsB(op);
}

void menuController::LevelsBack() {
  const char* op = "LevelsBack";
  // The grids are nodes separate from the level page, so each change that shows or hides the page
  // must switch the grid as well.
  if (!Click(op) || !Show(op, "VehicleSelection", VehicleSelection, true) || !Show(op, "level", level, false) ||
      !ShowGrid(op, false))
    return;
  AdvertsA(op);
}

// The message text is unused, because the level button has already stored its index under "Level
// Number" before this message arrives.
void menuController::LevelsSelection(const std::string& /*ignored*/) {
  const char* op = "LevelsSelection";
  if (!Click(op) || !Show(op, "ModeSelection", ModeSelection, true) || !Show(op, "level", level, false) ||
      !ShowGrid(op, false))
    return;
  AdvertsA(op);
}

void menuController::ModeBack() {
  const char* op = "ModeBack";
  if (!Click(op) || !Show(op, "level", level, true) || !ShowGrid(op, true) ||
      !Show(op, "ModeSelection", ModeSelection, false))
    return;
  AdvertsA(op);
}

void menuController::ModeSelected(const std::string& mode) {
  const char* op = "ModeSelected";
  if (!Click(op)) return;
  // The mode is kept as given, with no check against known names, in the runtime's flags and not
  // in the settings store.
  state::flags(runtime()).mode = mode;
  if (!Show(op, "ModeSelection", ModeSelection, false)) return;
  // Run as a sequence because Wait has to pause between starting the load and showing the video.
  start_sequence(Wait());
}

eng::Sequence menuController::Wait() {
  const char* op = "Wait";
  if (!Show(op, "Loading", Loading, true)) co_return;
  // Loading needs no null check of its own here, since Show has just ended the sequence if it was
  // unset.
  auto* screen = Loading->get<kit::LoadingScreen>();
  if (!screen) {
    warn(*this, std::string(op) + ": no loading screen on \"" + Loading->name() + "\"");
    co_return;
  }
  screen->Load(std::string(state::scenes::kGamePlay));
  // The pause counts game time, so it depends on the time scale of 1 set at creation; at a scale
  // of 0 the video would not come.
  co_await eng::wait_seconds(kAdvertDelay);
  AdvertsB(op);
}

// --------------------------------------------------------------- switches and links

void menuController::SoundButton() {
  if (!Sound) return warn(*this, missing("SoundButton", "Sound"));
  eng::SettingsStore& store = runtime().store();
  if (Sound->is_on()) {
    // The click reads the stored switch before it is written: switching
    // sound on from off is silent.
    if (!Click("SoundButton")) return;
    store.write(k::kSound, 1);
  } else {
    // Switching off is silent too: this branch makes no click.
    store.write(k::kSound, 0);
  }
}

void menuController::MusicButton() {
  const char* op = "MusicButton";
  if (!Music) return warn(*this, missing(op, "Music"));
  eng::SettingsStore& store = runtime().store();
  const bool on = Music->is_on();
  // When the toggle is off and the stored switch is off as well, nothing has changed, so neither
  // the store nor the music is touched.
  if (!on && !k::yes(store.read(k::kMusic))) return;
  // The choice is saved before the music object is looked up, so it is kept even when there is
  // nothing to play or stop.
  store.write(k::kMusic, on ? 1 : 0);
  eng::Node* bg = runtime().find(kBgMusic);
  if (!bg) return warn(*this, std::string(op) + ": no object named \"BgMusic\"");
  auto* src = bg->get_in_children<eng::AudioSource>();
  if (!src) return warn(*this, std::string(op) + ": no audio source on \"BgMusic\"");
  if (on) src->play();
  else src->stop();
}

void menuController::RateApp() {
  if (!Click("RateApp")) return;
  runtime().device().open_store_page(eng::StorePage::Rate);
}

void menuController::MoreGames() {
  if (!Click("MoreGames")) return;
  runtime().device().open_store_page(eng::StorePage::More);
}

void menuController::yes() { runtime().device().quit(); }

// --------------------------------------------------------------- the desktop's settings rows

void menuController::AdvertsButton() {
  if (!Adverts) return warn(*this, missing("AdvertsButton", "Adverts"));
  if (!Click("AdvertsButton")) return;
  state::set_unasked_adverts(runtime().store(), Adverts->is_on());
}

void menuController::GraphicsQuality(std::int32_t choice) {
  // The range check guards the table lookup below, where choice - 1 is the index: 1 gives Low, 3
  // gives High, and 0 or 4 would fall outside it.
  if (choice < 1 || choice > 3) return warn(*this, "GraphicsQuality: no quality level " + std::to_string(choice));
  if (!Click("GraphicsQuality")) return;
  constexpr eng::QualityLevel kLevels[] = {eng::QualityLevel::Low, eng::QualityLevel::Medium, eng::QualityLevel::High};
  state::choose_graphics_quality(runtime(), kLevels[choice - 1]);
  // The buttons are coloured from the stored level and not from choice, so they show what was
  // actually kept.
  ShowChosenQuality();
}

void menuController::ShowChosenQuality() {
  const eng::QualityLevel q = state::graphics_quality(runtime().store());
  // Turns the level into a button position, which requires Quality to be ordered low, medium,
  // high. Anything other than Low or Medium counts as position 2. Unset buttons are skipped
  // without a log line, and an empty list is fine.
  const auto chosen = static_cast<std::size_t>(q == eng::QualityLevel::Low      ? 0
                                               : q == eng::QualityLevel::Medium ? 1
                                                                                : 2);
  for (std::size_t i = 0; i < Quality.size(); ++i)
    if (Quality[i]) Quality[i]->color = i == chosen ? chosenColor : otherColor;
}

void menuController::no() { Show("no", "ExitPanel", ExitPanel, false); }

}  // namespace frontend
