// menuController and LevelManager where a table says more than a script:
// the failure handling of the page changes, the unlock refresh of the grids.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture.h"
#include "state/keys.h"

namespace {

using menu_fixture::Menu;
namespace k = state::keys;

// Each row takes one reference away, runs an operation and checks that the
// steps before the missing one are done, the ones after it are not, and the
// log names the operation and the field.
struct Missing {
  const char* what;
  std::function<void(Menu&)> arrange;
  std::function<void(Menu&)> act;
  std::function<void(Menu&)> check;
  const char* log;
};

TEST(MenuController, AMissingReferenceStopsTheOperationWhereItIsNeeded) {
  const Missing rows[] = {
      {"Play without the vehicle page",
       [](Menu& m) { m.menu().VehicleSelection = nullptr; },
       [](Menu& m) { m.menu().Play(); },
       [](Menu& m) {
         EXPECT_FALSE(m.at("Canvas/MainMenu").active_self());  // done before
         EXPECT_EQ(m.adverts("show-interstitial"), 0);  // not reached
       },
       "menuController on \"MenuManager\": Play: VehicleSelection is not set"},
      {"StoreToLevelSelection with a vehicle type outside the grids",
       [](Menu& m) { m.store().write(k::kVehicle, 7); },
       [](Menu& m) { m.menu().StoreToLevelSelection(); },
       [](Menu& m) {
         EXPECT_TRUE(m.at("Canvas/level").active_self());  // shown before the grid step
         EXPECT_EQ(m.adverts("show-rewarded"), 0);
       },
       "StoreToLevelSelection: LevelSelection has no grid for the stored vehicle type 7"},
      {"BackFromStore with a vehicle type outside 0..2 hides no store and goes on",
       [](Menu& m) { m.store().write(k::kVehicle, -1); },
       [](Menu& m) { m.menu().BackFromStore(); },
       [](Menu& m) {
         EXPECT_TRUE(m.at("Canvas/VehicleSelection").active_self());
         EXPECT_EQ(m.adverts("show-interstitial"), 1);
       },
       nullptr},
      {"VehicleSelectedButton with 5: stored, no store, the rewarded video all the same",
       [](Menu&) {},
       [](Menu& m) { m.menu().VehicleSelectedButton(5); },
       [](Menu& m) {
         EXPECT_EQ(m.store().read(k::kVehicle), 5);
         EXPECT_FALSE(m.at("Canvas/VehicleSelection").active_self());
         for (const char* s : {"Canvas/StoreManager", "Canvas/StoreManagerBus", "Canvas/StoreManagerRikshaw"})
           EXPECT_FALSE(m.at(s).active_self()) << s;
         EXPECT_EQ(m.adverts("show-rewarded"), 1);
         EXPECT_EQ(m.adverts("request-rewarded"), 1);
       },
       nullptr},
      {"a store with an empty entry",
       [](Menu& m) { m.menu().JeepStore.insert(m.menu().JeepStore.begin() + 1, nullptr); },
       [](Menu& m) { m.menu().VehicleSelectedButton(1); },
       [](Menu& m) {
         EXPECT_TRUE(m.at("JeepShowroom").active_self());  // the entry before it
         EXPECT_FALSE(m.at("Canvas/StoreManager").active_self());  // the one after it
         EXPECT_EQ(m.adverts("show-rewarded"), 0);
       },
       "VehicleSelectedButton: JeepStore[1] is not set"},
      {"the music switch without BgMusic",
       [](Menu& m) {
         m.at("BgMusic").set_active(false);  // only active objects are found
         m.menu().Music->set_on_silently(true);
       },
       [](Menu& m) { m.menu().MusicButton(); },
       [](Menu& m) { EXPECT_EQ(m.store().read(k::kMusic), 1); },
       "MusicButton: no object named \"BgMusic\""},
      {"Wait without a loading screen",
       [](Menu& m) { m.menu().Loading = &m.at("Canvas/ModeSelection"); },
       [](Menu& m) { m.menu().ModeSelected("Free"); },
       [](Menu& m) {
         EXPECT_TRUE(state::flags(m.rt()).mode_is("Free"));
         EXPECT_FALSE(m.rt().loading_scene().has_value());
       },
       "Wait: no loading screen on \"ModeSelection\""},
      {"an advert call without Admob",
       [](Menu& m) { m.at("Admob").set_active(false); },
       [](Menu& m) { m.menu().Play(); },
       [](Menu& m) { EXPECT_TRUE(m.at("Canvas/VehicleSelection").active_self()); },
       "Play: no object named \"Admob\""},
  };
  for (const Missing& r : rows) {
    SCOPED_TRACE(r.what);
    Menu m([](eng::SettingsStore& s, state::Flags&) { s.write(k::kFirstPlay, 1); });
    kit::advert_calls(m.rt()).reset();
    r.arrange(m);
    eng::Log::instance().clear();
    r.act(m);
    r.check(m);
    if (r.log) {
      EXPECT_EQ(Menu::log_count(r.log), 1) << "log line: " << r.log;
    }
  }
}

// With the sound on and no click source on "MenuManager", a page change
// stops at its click, before the page changes.
TEST(MenuController, NoClickSourceStopsAPageChangeAtItsClick) {
  Menu m([](eng::SettingsStore& s, state::Flags&) {
    s.write(k::kFirstPlay, 1);
    s.write(k::kSound, 0);
  });
  // The scene's click source is taken at creation; a menu without one:
  frontend::menuController& menu = m.menu();
  eng::AudioSource* src = m.at("MenuManager").get<eng::AudioSource>();
  ASSERT_EQ(menu.click_source(), src);
  m.store().write(k::kSound, 1);
  // Build a second menu object without a source and the same fields.
  auto& bare = m.rt().scene()->create("BareMenu").add<frontend::menuController>();
  bare.MainMenu = menu.MainMenu;
  bare.VehicleSelection = menu.VehicleSelection;
  bare.Sound = menu.Sound;
  bare.Music = menu.Music;
  m.frames(1);
  eng::Log::instance().clear();
  bare.Play();
  EXPECT_TRUE(m.at("Canvas/MainMenu").active_self());
  EXPECT_FALSE(m.at("Canvas/VehicleSelection").active_self());
  EXPECT_EQ(Menu::log_count("Play: no click sound"), 1);
  m.store().write(k::kSound, 0);  // sound off: no click needed, the page changes
  bare.Play();
  EXPECT_TRUE(m.at("Canvas/VehicleSelection").active_self());
}

// The unlock refresh: each button by its own key, exactly 1 unlocks, the
// first level of every vehicle type always open; all three grids at once.
TEST(LevelManager, EachButtonIsDecidedByItsOwnKey) {
  struct Row {
    std::int32_t vehicle, level, stored;
    bool open;
  };
  const Row rows[] = {
      {0, 0, 0, true},
      {1, 0, 0, true},
      {2, 0, 0, true},  // re-opened at every refresh
      {0, 1, 0, false},
      {1, 1, 1, true},
      {2, 1, 2, false},  // only exactly 1 unlocks
      {1, 5, 1, true},
      {1, 4, 0, false},  // a later level open, an earlier locked
      {2, 14, 1, true},
      {0, 14, -1, false},
  };
  Menu m([&](eng::SettingsStore& s, state::Flags&) {
    for (const Row& r : rows) s.write(k::level_key(r.vehicle, r.level), r.stored);
    s.write(k::level_key(0, 0), 0);  // the first levels read 0 before the refresh
  });
  frontend::LevelManager& lm = m.levels();
  ASSERT_EQ(lm.AutoLevels.size(), 15u);
  ASSERT_EQ(lm.JeepLevels.size(), 15u);
  ASSERT_EQ(lm.BusLevels.size(), 15u);
  m.at("Canvas/level").set_active(true);
  std::vector<eng::Button*>* grids[3] = {&lm.AutoLevels, &lm.JeepLevels, &lm.BusLevels};
  for (const Row& r : rows)
    EXPECT_EQ((*grids[r.vehicle])[static_cast<std::size_t>(r.level)]->interactable, r.open)
        << "vehicle " << r.vehicle << " level " << r.level << " stored " << r.stored;
  for (std::int32_t v = 0; v < 3; ++v) EXPECT_EQ(m.store().read(k::level_key(v, 0)), 1);
  // A fresh key seen at the next enable only.
  m.store().write(k::level_key(0, 1), 1);
  EXPECT_FALSE(lm.AutoLevels[1]->interactable);
  m.at("Canvas/level").set_active(false);
  m.at("Canvas/level").set_active(true);
  EXPECT_TRUE(lm.AutoLevels[1]->interactable);

  // An empty entry stops the refresh there: the later buttons keep their state.
  m.at("Canvas/level").set_active(false);
  m.store().write(k::level_key(1, 6), 1);
  m.store().write(k::level_key(2, 3), 1);
  lm.JeepLevels[2] = nullptr;
  m.at("Canvas/level").set_active(true);
  EXPECT_FALSE(lm.JeepLevels[6]->interactable);
  EXPECT_FALSE(lm.BusLevels[3]->interactable);
  EXPECT_EQ(Menu::log_count("unlock refresh: JeepLevels[2] is not set"), 1);
}

// A level button: "Level Number", then the named message to "MenuManager";
// without that object the number is written and the page stays.
TEST(LevelManager, SelectLevelsWritesTheLevelAndTellsTheMenu) {
  Menu m([](eng::SettingsStore& s, state::Flags& f) {
    s.write(k::kFirstPlay, 1);
    s.write(k::kVehicle, 1);
    f.route = "levels";
  });
  ASSERT_TRUE(m.at("Canvas/level").active_self());
  m.frames(1);
  m.levels().SelectLevels(3);
  EXPECT_EQ(m.store().read(k::kLevelNumber), 3);
  EXPECT_TRUE(m.at("Canvas/ModeSelection").active_self());
  EXPECT_FALSE(m.at("Canvas/level").active_self());

  m.menu().ModeBack();
  m.at("MenuManager").set_active(false);
  eng::Log::instance().clear();
  m.levels().SelectLevels(4);
  EXPECT_EQ(m.store().read(k::kLevelNumber), 4);
  EXPECT_TRUE(m.at("Canvas/level").active_self());
  EXPECT_EQ(Menu::log_count("SelectLevels: no object named \"MenuManager\""), 1);
}

}  // namespace
