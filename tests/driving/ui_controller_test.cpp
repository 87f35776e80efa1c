/*
 * Exercises UIController, which switches panels, freezes time, asks for adverts and leaves the
 * scene. UiScene builds a canvas with the controller and its panels, and the tests call the button
 * handlers directly or press Escape. Effects are read from panel activity, the time scale, the
 * shared flags, the stored keys and the messages caught by two Recorders. Several effects are
 * delayed, so many tests run the World to just before and just after the moment they expect.
 * Options such as with_admob and filler_nodes must be set before load().
 */
#include "driving/ui_controller.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "fixture.h"
#include "kit/adverts/adverts.h"
#include "kit/loading/loading_screen.h"
#include "state/keys.h"

namespace {

using driving::UIController;
using drive_fixture::Recorder;
using drive_fixture::World;
namespace keys = state::keys;

// Kept apart from the gtest fixture so that a test can make further independent copies, each with
// its own World, for example one per table row.
struct UiScene {
  World w;
  UIController* ui = nullptr;
  Recorder* upstream = nullptr;  // receives the sound messages on an ancestor
  Recorder* gm = nullptr;
  eng::Node *pause = nullptr, *failed = nullptr, *complete = nullptr, *exit_panel = nullptr, *play_ui = nullptr,
            *crash = nullptr, *loading = nullptr, *damage = nullptr, *settings = nullptr;
  bool with_admob = true;
  int filler_nodes = 0;  // makes the loading of the next copy take several frames

  // Assigns the members afresh on each call, so if the scene is built again they point into the
  // new copy, not the old one.
  void build(eng::Scene& s) {
    eng::Node& canvas = s.create("Canvas");
    upstream = &canvas.add<Recorder>();
    // The controller sits below the canvas, so a message it sends upwards can reach the Recorder
    // there.
    eng::Node& mgr = canvas.add_child("UIManager");
    ui = &mgr.add<UIController>();
    mgr.add<eng::AudioSource>();
    auto panel = [&](const char* name, bool on) {
      eng::Node& n = canvas.add_child(name);
      n.set_active(on);
      return &n;
    };
    // PausePanel and DamagePanel start shown so that the set-up test can see the controller hide
    // them.
    pause = ui->PausePanel = panel("PausePanel", true);
    failed = ui->LevelFailed = panel("LevelFailed", false);
    complete = ui->LevelComplete = panel("LevelComplete", false);
    exit_panel = ui->ExitPanel = panel("ExitPanel", false);
    play_ui = ui->GamePlayUI = panel("GamePlayUI", true);
    crash = ui->CrashPanel = panel("CrashPanel", false);
    loading = ui->Loading = panel("Loading", false);
    auto& screen = loading->add<kit::LoadingScreen>();
    // Gives the loading screen an entry for GamePlay, the scene that Retry loads again.
    screen.scenes.push_back(kit::LoadingScreen::MakeEntry("GamePlay", "Drive", {"Mind the cones"}));
    damage = ui->DamagePanel = panel("DamagePanel", true);
    settings = ui->SettingPanel = panel("SettingPanel", false);
    gm = &s.create("GameManager").add<Recorder>();
    if (with_admob) s.create("Admob").add<kit::Adverts>();
    for (int i = 0; i < filler_nodes; ++i) s.create("Filler");
  }
  void load() {
    // Registered up front so that the ways back to the menu have a scene to load.
    w.rt->register_scene("MainMenu", [](eng::Scene& s) { s.create("Menu"); });
    w.load("GamePlay", [this](eng::Scene& s) { build(s); });
    w.frames(1);
  }
  // The release gets a frame of its own, so a second call counts as a new press and not as a key
  // still held.
  void press_escape() {
    w.input.key_down(eng::key::kEscape);
    w.frames(1);
    w.input.key_up(eng::key::kEscape);
    w.frames(1);
  }
  int calls(const char* c) const { return kit::advert_calls(*w.rt).count(c); }
};

// Inherits the scene, so test bodies use its members directly.
struct UiTest : ::testing::Test, UiScene {};

TEST_F(UiTest, SetUpResetsTimeFlagsAndPanelsAndRequestsAdverts) {
  // Leaves the state of a paused, crashed game behind before loading; set-up has to undo all three
  // values.
  state::flags(*w.rt).isPause = true;
  state::flags(*w.rt).isParked = true;
  w.rt->set_time_scale(0.0f);
  load();
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_FALSE(state::flags(*w.rt).isPause);
  EXPECT_FALSE(state::flags(*w.rt).isParked);
  EXPECT_FALSE(pause->active_self());
  EXPECT_FALSE(damage->active_self());
  EXPECT_EQ(ui->ClickSound, ui->node().get<eng::AudioSource>());
  EXPECT_EQ(calls("request-interstitial"), 1);
  EXPECT_EQ(calls("request-rewarded"), 1);
}

TEST_F(UiTest, WithoutAdmobTheAdvertStepsAreSkipped) {
  with_admob = false;
  load();
  EXPECT_FALSE(pause->active_self());
  EXPECT_EQ(calls("request-interstitial"), 0);
  ui->Pause();
  EXPECT_TRUE(pause->active_self());
  EXPECT_EQ(upstream->count("SoundPause"), 1);
}

TEST_F(UiTest, EscapeOpensTheExitPromptOnceAndNoResumes) {
  load();
  press_escape();
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
  EXPECT_TRUE(exit_panel->active_self());
  EXPECT_FALSE(play_ui->active_self());
  EXPECT_TRUE(state::flags(*w.rt).isPause);
  EXPECT_EQ(upstream->count("SoundPause"), 1);
  // The count staying at 1 shows that the second press sent no second SoundPause.
  press_escape();  // ignored while paused
  EXPECT_EQ(upstream->count("SoundPause"), 1);
  ui->No();
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_FALSE(state::flags(*w.rt).isPause);
  EXPECT_FALSE(exit_panel->active_self());
  EXPECT_TRUE(play_ui->active_self());
  EXPECT_EQ(upstream->count("SoundResume"), 1);
  ui->Yes();
  EXPECT_TRUE(w.device.quit_requested());
}

TEST_F(UiTest, EscapeDoesNothingWhilePausedInAnyWay) {
  load();
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and the list could not be deduced.
  for (auto open : {+[](UIController& u) { u.Pause(); },
                    +[](UIController& u) { u.Settings(); },
                    +[](UIController& u) { state::flags(u.runtime()).isPause = true; }}) {
    open(*ui);
    press_escape();
    EXPECT_FALSE(exit_panel->active_self());
    // Both are called because the loop does not know which way was used, and the next round must
    // start unpaused.
    ui->Resume();
    ui->OK();
  }
}

TEST_F(UiTest, PauseFreezesAfterTwoSecondsAndShowsTheRewardedVideo) {
  load();
  ui->Pause();
  EXPECT_TRUE(state::flags(*w.rt).isPause);
  EXPECT_TRUE(pause->active_self());
  EXPECT_FALSE(play_ui->active_self());
  EXPECT_EQ(calls("show-rewarded"), 1);
  // One request comes from set-up, the second follows the showing, so another video is on its way.
  EXPECT_EQ(calls("request-rewarded"), 2);
  EXPECT_EQ(upstream->count("SoundPause"), 1);
  // 1.95 s and then 0.1 s more bracket the two-second delay before the freeze.
  w.run_for(1.95);
  EXPECT_EQ(w.rt->time_scale(), 1.0f);  // the world keeps moving behind the panel
  w.run_for(0.1);
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
}

TEST_F(UiTest, ResumeOrOkInsideTwoSecondsCancelsThePendingFreeze) {
  load();
  ui->Pause();
  w.run_for(1.0);
  ui->Resume();
  EXPECT_FALSE(pause->active_self());
  EXPECT_TRUE(play_ui->active_self());
  EXPECT_EQ(upstream->count("SoundResume"), 1);
  // Runs to 4 s after the pause, well past the moment at which the cancelled freeze was due.
  w.run_for(3.0);
  EXPECT_EQ(w.rt->time_scale(), 1.0f);

  ui->Pause();
  // Settings opened over the pause must not keep the freeze alive: OK at 1 s cancels it just as
  // Resume does.
  ui->Settings();
  w.run_for(1.0);
  ui->OK();
  w.run_for(3.0);
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_FALSE(state::flags(*w.rt).isPause);

  // A new pause after a resume freezes 2 s after itself, not after the first.
  ui->Pause();
  w.run_for(1.0);
  ui->Resume();
  w.run_for(0.5);
  ui->Pause();
  w.run_for(1.0);
  // Now 2.5 s after the first pause but only 1 s after the second; a freeze left from the first
  // would have struck at 2 s.
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  w.run_for(1.05);
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
}

TEST_F(UiTest, SettingsLeavesEverythingElseAndOkRestoresPlay) {
  load();
  ui->Pause();
  w.run_for(2.1);
  // An assertion, since the checks below mean nothing unless the game is really frozen first.
  ASSERT_EQ(w.rt->time_scale(), 0.0f);
  ui->Settings();
  EXPECT_TRUE(settings->active_self());
  EXPECT_TRUE(pause->active_self());
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
  ui->OK();
  EXPECT_FALSE(settings->active_self());
  EXPECT_TRUE(pause->active_self());  // still shown: OK touches only its own panel
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_FALSE(state::flags(*w.rt).isPause);
}

TEST_F(UiTest, RetryFromAFrozenPauseLoadsThroughTheLoadingScreenAndShowsTheAdvertAfterAWhile) {
  filler_nodes = 256 * 40;  // the copy takes 40 frames to prepare
  load();
  ui->Pause();
  w.run_for(2.1);
  ASSERT_EQ(w.rt->time_scale(), 0.0f);
  ui->Retry();
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  // The panels are checked before another frame runs, while the members still point into the scene
  // that Retry was called on.
  EXPECT_TRUE(loading->active_self());
  EXPECT_FALSE(pause->active_self());
  EXPECT_EQ(w.rt->loading_scene(), std::optional<std::string>("GamePlay"));
  // The advert comes between 0.28 s and 0.33 s after Retry. The filler nodes keep the old copy
  // alive that long; the next test shows what happens when it is replaced sooner.
  w.run_for(0.28);
  EXPECT_EQ(calls("show-interstitial"), 0);
  w.run_for(0.05);
  EXPECT_EQ(calls("show-interstitial"), 1);
  EXPECT_EQ(calls("request-interstitial"), 2);
  const eng::Scene* old = w.rt->scene();
  w.run_for(1.0);
  EXPECT_NE(w.rt->scene(), old);  // the new copy replaced the old one
  EXPECT_EQ(w.rt->scene_name(), "GamePlay");
}

TEST_F(UiTest, RetryReplacedBeforeTheAdvertDelayShowsNoInterstitial) {
  load();
  // Shown by hand to stand for a retry from the failed level, where the pause panel is not
  // involved.
  failed->set_active(true);
  ui->Retry();
  EXPECT_FALSE(failed->active_self());
  // Without filler nodes the new copy takes over before the advert is due, and the pending step
  // goes with the old copy.
  w.run_for(0.5);
  EXPECT_EQ(w.rt->scene_name(), "GamePlay");
  EXPECT_EQ(calls("show-interstitial"), 0);
}

TEST_F(UiTest, RetryWithoutALoadingScreenStopsAfterShowingThePanel) {
  load();
  // The original screen is disabled as well as replaced by an empty node, so this scene has no
  // enabled loading screen left to use.
  loading->get<kit::LoadingScreen>()->set_enabled(false);
  ui->Loading = &w.find("Canvas")->add_child("EmptyLoading");
  ui->Retry();
  EXPECT_EQ(w.rt->loading_scene(), std::nullopt);
  EXPECT_EQ(drive_fixture::log_count("no loading screen on \"EmptyLoading\""), 1u);
}

TEST_F(UiTest, WaysBackToTheMenuWriteTheRoutingValue) {
  struct Case {
    const char* name;
    void (*act)(UIController&);
    const char* route;
    // Each row starts at level 14; Next alone raises it, to 15.
    int level_after;
  };
  const Case cases[] = {
      {"MainMenu", [](UIController& u) { u.MainMenu(); }, "Main", 14},
      {"Next", [](UIController& u) { u.Next(); }, "levels", 15},
      {"SelectionBtn", [](UIController& u) { u.SelectionBtn("levels"); }, "levels", 14},
      {"SelectionBtn other", [](UIController& u) { u.SelectionBtn("Store"); }, "Store", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiScene t;
    // Written before load() so that the controller starts with the level already stored.
    t.w.store.write(keys::kLevelNumber, 14);
    t.load();
    t.ui->Pause();
    t.w.run_for(2.1);  // leave a frozen game
    c.act(*t.ui);
    // One frame is enough here because the menu scene holds a single node.
    t.w.frames(1);
    EXPECT_EQ(t.w.rt->scene_name(), "MainMenu");
    EXPECT_EQ(state::flags(*t.w.rt).route, std::optional<std::string>(c.route));
    EXPECT_EQ(t.w.store.read(keys::kLevelNumber), c.level_after);
    EXPECT_EQ(t.w.rt->time_scale(), 0.0f);  // the menu restores it, not the way out
  }
}

TEST_F(UiTest, ClickPlaysOnlyWithSoundOnAndMoreGamesOpensTheMakersPage) {
  load();
  eng::AudioSource* click = ui->ClickSound;
  ui->MoreGames();
  EXPECT_FALSE(click->is_playing());
  EXPECT_EQ(w.device.last_page(), std::optional<eng::StorePage>(eng::StorePage::More));
  w.store.write(keys::kSound, 1);
  // 2205 samples at 22050 a second last 0.1 s, long enough to be still playing when checked right
  // after the click.
  click->clip = std::make_shared<eng::AudioClip>(eng::AudioClip{"click", 22050, std::vector<float>(2205, 0.0f)});
  ui->ButtonClick();
  EXPECT_TRUE(click->is_playing());
}

TEST_F(UiTest, CrashDamageRunsToTheLimitAndTheCrashPanel) {
  struct Case {
    std::vector<float> hits;
    bool panel;
    const char* last_log;
  };
  // The rows circle the limit of 100: 70 and 99.5 stay below it, exactly 100 already counts as
  // reached, and 35 + 35 + 35 = 105 passes it.
  const Case cases[] = {
      {{35, 35}, false, "70"},
      {{35, 35, 35}, true, "105"},
      {{100}, true, "100"},
      {{99.5f}, false, "99.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_log);
    UiScene t;
    t.load();
    for (float h : c.hits) t.ui->Crashed(h);
    EXPECT_TRUE(drive_fixture::log_has_line(c.last_log));
    EXPECT_EQ(t.crash->active_self(), c.panel);
    EXPECT_EQ(t.ui->isCrash, c.panel);
    // The same flag blocks the slider in the parking tests, so reaching the crash limit also stops
    // that display.
    EXPECT_EQ(state::flags(*t.w.rt).isParked, c.panel);
    EXPECT_EQ(t.play_ui->active_self(), !c.panel);
    EXPECT_EQ(t.damage->active_self(), !c.panel);  // the indicator gives way to the panel
    EXPECT_EQ(t.w.rt->time_scale(), 1.0f);
  }
}

TEST_F(UiTest, AfterTheLimitOrGameOverCrashesOnlyAddAndLog) {
  load();
  ui->Crashed(105);
  // Hidden by hand so that a second opening would show; the next hit only brings the total to 105
  // + 35 = 140.
  crash->set_active(false);
  ui->Crashed(35);
  EXPECT_EQ(ui->BusDamage, 140.0f);
  EXPECT_TRUE(drive_fixture::log_has_line("140"));
  EXPECT_FALSE(crash->active_self());
  EXPECT_FALSE(damage->active_self());

  UiScene t;
  t.load();
  // With the game already over, even 120 at one blow opens neither the crash panel nor the
  // indicator.
  state::flags(*t.w.rt).gameOver = true;
  t.ui->Crashed(120);
  EXPECT_FALSE(t.crash->active_self());
  EXPECT_FALSE(t.damage->active_self());
  EXPECT_FALSE(t.ui->isCrash);
}

TEST_F(UiTest, TwoCrashesOneSecondApartShareTheIndicator) {
  load();
  // Two hits of 35 make 70, below the limit, so the crash panel does not interfere with the
  // indicator.
  ui->Crashed(35);
  EXPECT_TRUE(damage->active_self());
  w.run_for(1.0);
  ui->Crashed(35);
  EXPECT_TRUE(damage->active_self());
  // Now 1.45 s after the first crash and 0.45 s after the second, which does not extend the first
  // one's time.
  w.run_for(0.45);
  EXPECT_TRUE(damage->active_self());
  w.run_for(0.1);  // 1.5 s after the first crash: its sequence hides it
  EXPECT_FALSE(damage->active_self());
  // Shown again by hand at 1.55 s, because the second crash's own hiding, due at 2.5 s, could not
  // be seen on a hidden node.
  damage->set_active(true);
  w.run_for(1.0);  // 1.5 s after the second: hidden once more
  EXPECT_FALSE(damage->active_self());
}

TEST_F(UiTest, CrashOkHidesThePanelAndFailsTheLevelThroughTheGameManager) {
  load();
  ui->Crashed(100);
  ui->Crashed_ok();
  EXPECT_FALSE(crash->active_self());
  // The Recorder only notes the message, so this checks that the failure is handed on, not what a
  // game manager does with it.
  EXPECT_EQ(gm->count("MissionFailed"), 1);
}

}  // namespace
