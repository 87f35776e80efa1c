// The menu's desktop additions: the settings page's adverts and graphics
// quality rows, and the controls card (first-run opening, help and close).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driving/ui_controller.h"
#include "fixture.h"
#include "kit/adverts/adverts.h"
#include "kit/vehicle/driver_keys.h"
#include "scenes/common/controls_card.h"
#include "scenes/controls_sheet.h"
#include "state/controls_card.h"
#include "state/graphics_quality.h"
#include "state/keys.h"

namespace {

using menu_fixture::Menu;
namespace k = state::keys;

// The stored level counts from 1 while the Quality list counts from 0: a stored 1 lights
// Quality[0], and the High button, Quality[2], stores 3. A choice has three effects, checked in
// turn: the key is written, the handler is called, and the colours move to the new button.
TEST(MenuSettingsRows, QualityButtonsStoreApplyAtOnceAndShowTheChoice) {
  Menu m([](eng::SettingsStore& s, state::Flags& f) {
    s.write(k::kGraphicsQuality, 1);
    f.route = "Main";
  });
  std::vector<eng::QualityLevel> applied;
  // Registered after the menu is built, so the list holds only what is applied from here on; its
  // size of 1 after the click shows that one press applies once.
  state::on_graphics_quality_chosen(m.rt(), [&](eng::QualityLevel q) { applied.push_back(q); });
  auto& menu = m.menu();
  ASSERT_EQ(menu.Quality.size(), 3u);
  EXPECT_EQ(menu.Quality[0]->color, menu.chosenColor);  // shows the stored choice on entry
  EXPECT_EQ(menu.Quality[1]->color, menu.otherColor);
  menu.Settings();
  ASSERT_TRUE(m.at("Canvas/SettingPanel/Quality High").get<eng::Button>()->click());
  EXPECT_EQ(m.store().read(k::kGraphicsQuality), 3);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], eng::QualityLevel::High);
  EXPECT_EQ(menu.Quality[2]->color, menu.chosenColor);
  EXPECT_EQ(menu.Quality[0]->color, menu.otherColor);
  menu.GraphicsQuality(9);  // no such level: nothing stored or applied
  EXPECT_EQ(m.store().read(k::kGraphicsQuality), 3);
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_EQ(Menu::log_count("GraphicsQuality: no quality level 9"), 1);
}

// The toggle and the advert panel meet only in the store: the toggle writes 1 or 0 under kAdverts,
// and ShowInterstitial follows that value.
TEST(MenuSettingsRows, TheAdvertsToggleShowsAndWritesTheSettingTheAdvertsAsk) {
  Menu m([](eng::SettingsStore& s, state::Flags& f) {
    s.write(k::kFirstPlay, 1);
    f.route = "Main";
  });
  auto& toggle = m.component<eng::Toggle>("Canvas/SettingPanel/Adverts");
  EXPECT_FALSE(toggle.is_on());
  auto& ads = m.component<kit::Adverts>("Admob");
  // Requested once, while the setting is off. The show after the switch opens the panel without a
  // second request, so the setting counts at the moment of showing.
  ads.RequestInterstitial();
  ads.ShowInterstitial();
  EXPECT_FALSE(ads.interstitial_panel()->active_self());
  m.menu().Settings();
  ASSERT_TRUE(toggle.player_set(true));
  EXPECT_EQ(m.store().read(k::kAdverts), 1);
  ads.ShowInterstitial();
  EXPECT_TRUE(ads.interstitial_panel()->active_self());
  ASSERT_TRUE(toggle.player_set(false));
  EXPECT_EQ(m.store().read(k::kAdverts), 0);
  // A menu built on a store with it on shows the toggle on.
  Menu again([](eng::SettingsStore& s, state::Flags&) { s.write(k::kAdverts, 1); });
  EXPECT_TRUE(again.component<eng::Toggle>("Canvas/SettingPanel/Adverts").is_on());
}

// Three hosts stand for three runs of the game. A host's store ends with it, so what one run
// leaves for the next has to pass through the remembered map.
TEST(ControlsCard, OpensByItselfOnceWhereTheRunAllowsItAndFromTheHelpButton) {
  std::map<std::string, std::int32_t> remembered;  // what the last run left in the store
  auto start = [&](bool allowed) {
    host::Options o;
    auto store = std::make_unique<eng::MemoryStore>();
    for (const auto& [key, value] : remembered) store->write(key, value);
    o.store = std::move(store);
    auto h = std::make_unique<host::Host>(std::move(o));
    h->log().set_echo(false);
    // Given before start, so the permission is in place while the scene comes up and through the
    // one frame after which the card is checked.
    state::allow_first_run_card(h->runtime(), allowed);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a lambda that
    // returns the host cannot do.
    EXPECT_TRUE(h->start("MainMenu"));
    h->run_frames(1);
    return h;
  };
  auto card_of = [](host::Host& h) { return h.runtime().find("ControlsCard")->get<scenes::ui::ControlsCard>(); };
  {
    auto scripted = start(false);  // a scripted run: the pages stay as the script expects
    EXPECT_FALSE(card_of(*scripted)->is_open());
    // A run that may not open the card leaves the key at 0, so it does not use up the single
    // opening of a later run.
    EXPECT_EQ(scripted->store().read(k::kControlsSeen), 0);
  }
  {
    auto first = start(true);
    EXPECT_TRUE(card_of(*first)->is_open());
    // The key is already 1 while the card is still open: opening it counts as seen, not closing
    // it.
    EXPECT_EQ(first->store().read(k::kControlsSeen), 1);
    ASSERT_TRUE(first->runtime().find("ControlsCard")->find_child("Card/Close")->get<eng::Button>()->click());
    EXPECT_FALSE(card_of(*first)->is_open());
    // Copied before the block ends and destroys the host along with its store.
    remembered = first->store().snapshot();
  }
  // Opening is allowed here just as in the first run, so what keeps the card closed is the
  // remembered store.
  auto second = start(true);
  EXPECT_FALSE(card_of(*second)->is_open());  // once per installation
  // The seen key holds back only the opening by itself; the help button still opens the card.
  eng::Node* help = second->runtime().find("Canvas")->find_child("MainMenu/Help");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->get<eng::Button>()->click());
  EXPECT_TRUE(card_of(*second)->is_open());
}

TEST(ControlsCard, ThePausePanelOfADriveOpensIt) {
  host::Host h;
  h.log().set_echo(false);
  h.store().write(k::kLevelNumber, 0);
  state::flags(h.runtime()).mode = "Free";
  ASSERT_TRUE(h.start("GamePlay"));
  h.run_frames(2);
  eng::Node* ui = h.runtime().find("UIManager");
  ASSERT_NE(ui, nullptr);
  h.runtime().send(*ui, "Pause", {}, eng::Receiver::Required);
  eng::Node* help = ui->find_child("PausePanel/Help");
  ASSERT_NE(help, nullptr);
  // Checks the whole chain of parents, so it also shows that the Pause message opened the panel
  // around the button.
  ASSERT_TRUE(help->active_in_hierarchy());
  auto* card = ui->find_child("ControlsCard")->get<scenes::ui::ControlsCard>();
  EXPECT_FALSE(card->is_open());  // a drive never opens it by itself
  ASSERT_TRUE(help->get<eng::Button>()->click());
  EXPECT_TRUE(card->is_open());
  ASSERT_TRUE(card->card->find_child("Close")->get<eng::Button>()->click());
  EXPECT_FALSE(card->is_open());
  EXPECT_TRUE(ui->find_child("PausePanel")->active_self());  // back to the pause panel
}

// The expected keys come from the vehicle's own binding constants, so a binding changed without
// the card fails here.
TEST(ControlsCard, ListsTheVehicleBindingsAsTheVehicleReadsThem) {
  const auto sheet = scenes::controls_sheet();
  // Stops the test before sheet[0] would index an empty list.
  ASSERT_FALSE(sheet.empty());
  const auto& driving = sheet[0].rows;
  // Returns a pointer into the sheet, which stays valid because the sheet lives to the end of the
  // test; an action without a row gives null.
  auto row = [&](std::string_view action) -> const scenes::ui::ControlsRow* {
    for (const auto& r : driving)
      if (r.action == action) return &r;
    return nullptr;
  };
  for (const kit::DriverBinding& b :
       {kit::driver::kAccelerate, kit::driver::kBrake, kit::driver::kHandbrake, kit::driver::kBoost}) {
    SCOPED_TRACE(std::string(b.action));
    const auto* r = row(b.action);
    ASSERT_NE(r, nullptr);
    // Each label is looked for anywhere in the row's text, so order and separators are free; zero
    // entries carry no label and are skipped. The gamepad text must match whole.
    for (int key : b.keys)
      if (key != 0) {
        EXPECT_NE(r->keys.find(scenes::key_label(key)), std::string::npos) << r->keys;
      }
    EXPECT_EQ(r->gamepad, b.pad);
  }
  // Commas part the keys for one direction, the slash parts the two directions.
  EXPECT_EQ(row("Steer")->keys, "Left, A / Right, D");
  // Escape in a drive opens the exit prompt, not the pause panel; the card says so.
  ASSERT_NE(row("Leave the game"), nullptr);
  EXPECT_EQ(row("Leave the game")->keys, scenes::key_label(driving::UIController::kEscapeKey));
  // The Pause row is present but names no keyboard key.
  EXPECT_EQ(row("Pause")->keys, "");
  EXPECT_EQ(scenes::key_label(eng::key::kUp), "Up");
  EXPECT_EQ(scenes::key_label('w'), "W");
  EXPECT_EQ(scenes::key_label(eng::key::kF12), "F12");
}

}  // namespace
