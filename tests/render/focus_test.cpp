// Losing the window focus pauses a drive as the pause button would, and only
// while it is being played: behind the crash, completion or failure panels,
// the loading screen of a retry, or a pause, settings or exit prompt already
// up, it changes nothing (no pause panel, no advert, no freeze 2 s later).
#include <gtest/gtest.h>

#include <functional>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "host/host.h"
#include "kit/adverts/advert_log.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

struct Drive {
  host::Host h;
  driving::UIController* ui = nullptr;
  driving::gameManager* gm = nullptr;

  explicit Drive(const char* mode = "Free") {
    eng::Log::instance().set_echo(false);
    h.store().write(state::keys::kVehicle, 1);
    h.store().write(state::keys::kLevelNumber, 0);
    state::flags(h.runtime()).mode = mode;
    EXPECT_TRUE(h.start("GamePlay"));
    h.run_frames(5);
    ui = h.runtime().find("UIManager")->get<driving::UIController>();
    gm = h.runtime().find("GameManager")->get<driving::gameManager>();
  }
  int rewarded_shows() { return kit::advert_calls(h.runtime()).count("show-rewarded"); }
  // The window loses the focus between two frames.
  void lose_focus() {
    h.runtime().deliver_input([this] { host::pause_on_focus_loss(h.runtime()); });
  }
};

TEST(FocusLoss, PausesADriveBeingPlayed) {
  Drive d;
  ASSERT_NE(d.ui, nullptr);
  EXPECT_TRUE(host::drive_in_play(d.h.runtime()));
  d.lose_focus();
  EXPECT_TRUE(d.ui->PausePanel->active_in_hierarchy());
  EXPECT_FALSE(d.ui->GamePlayUI->active_in_hierarchy());
  EXPECT_TRUE(state::flags(d.h.runtime()).isPause);
  EXPECT_EQ(d.rewarded_shows(), 1);
  d.h.run_frames(150);  // the pause's freeze, 2 s later
  EXPECT_EQ(d.h.runtime().time_scale(), 0.0f);
  // Paused already: a second focus loss changes nothing.
  d.lose_focus();
  EXPECT_EQ(d.rewarded_shows(), 1);
}

TEST(FocusLoss, LeavesEveryPanelInFrontOfTheDriveAsItIs) {
  struct Row {
    const char* what;
    const char* mode;
    std::function<void(Drive&)> bring_up;
  };
  const Row rows[] = {
      {"the crash panel", "Free", [](Drive& d) { d.ui->Crashed(105); }},
      {"the failure panel after the crash",
       "Free",
       [](Drive& d) {
         d.ui->Crashed(105);
         d.ui->Crashed_ok();
       }},
      {"the failure panel after a time-out", "TimeBased", [](Drive& d) { d.gm->gameTime = -1.0f; }},
      {"the bay held to the end", "Free", [](Drive& d) { d.h.runtime().find_all<driving::Parking>()[0]->isUp = true; }},
      {"the completion under way", "Free", [](Drive& d) { state::flags(d.h.runtime()).isComplete = true; }},
      {"the pause panel", "Free", [](Drive& d) { d.ui->Pause(); }},
      {"the settings panel", "Free", [](Drive& d) { d.ui->Settings(); }},
      {"the loading screen of a retry", "Free", [](Drive& d) { d.ui->Retry(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Drive d(r.mode);
    ASSERT_NE(d.ui, nullptr);
    r.bring_up(d);
    d.h.run_frames(2);
    const bool paused_before = d.ui->PausePanel->active_in_hierarchy();
    const int shows = d.rewarded_shows();
    EXPECT_FALSE(host::drive_in_play(d.h.runtime()));
    d.lose_focus();
    EXPECT_EQ(d.ui->PausePanel->active_in_hierarchy(), paused_before);
    EXPECT_EQ(d.rewarded_shows(), shows);
  }
  // The crash panel is not frozen behind a pause that was never asked for: the world runs on.
  Drive crashed;
  crashed.ui->Crashed(105);
  crashed.lose_focus();
  crashed.h.run_frames(150);
  EXPECT_EQ(crashed.h.runtime().time_scale(), 1.0f);
  EXPECT_TRUE(crashed.ui->CrashPanel->active_in_hierarchy());
}

TEST(FocusLoss, OutsideADriveNothingHappens) {
  host::Host h;
  eng::Log::instance().set_echo(false);
  ASSERT_TRUE(h.start("MainMenu"));
  h.run_frames(2);
  eng::Log::instance().clear();
  EXPECT_FALSE(host::drive_in_play(h.runtime()));
  h.runtime().deliver_input([&] { host::pause_on_focus_loss(h.runtime()); });
  EXPECT_FALSE(state::flags(h.runtime()).isPause);
  EXPECT_EQ(eng::Log::instance().count_containing("Pause"), 0u);
}

}  // namespace
