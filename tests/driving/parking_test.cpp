/*
 * Drives a Parking bay through its trigger handler and checks how six seconds of presence turn
 * into a completed level. Each test calls load() to build a small scene, then feeds collider
 * contacts straight to the bay, where one call counts as 0.02 s of holding. Running the World
 * afterwards lets the delayed completion step happen. Results are read from the scene's nodes, the
 * shared state flags, the log and a Recorder that stands in as GameManager.
 */
#include "driving/parking.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"
#include "fixture.h"

namespace {

using driving::Parking;
using drive_fixture::Recorder;
using drive_fixture::World;

// The pointers are filled in by load() and stay null before it; gm also stays null when the scene
// is built without a game manager.
struct ParkingTest : ::testing::Test {
  World w;
  Parking* bay = nullptr;
  Recorder* gm = nullptr;
  eng::Collider *player = nullptr, *player2 = nullptr, *prop = nullptr;
  eng::Node *controls = nullptr, *slider_root = nullptr;
  eng::Slider* slider = nullptr;
  eng::Text *parked = nullptr, *counter = nullptr;

  void load(bool with_game_manager = true) {
    w.load("GamePlay", [this, with_game_manager](eng::Scene& s) {
      if (with_game_manager) gm = &s.create("GameManager").add<Recorder>();
      controls = &s.create("CarControls");
      // Starts inactive so that the set-up test can see the bay switch it on.
      controls->set_active(false);
      slider_root = &s.create("Slider");
      slider = &slider_root->add_child("Bar").add<eng::Slider>();
      slider->set_range(0.0f, 6.0f);
      parked = &s.create("ParkingText").add<eng::Text>();
      counter = &s.create("CountDownText").add<eng::Text>();
      eng::Node& car = s.create("Car");
      car.set_tag("Player");
      player = &car.add<eng::Collider>();
      eng::Node& car2 = s.create("Trailer");
      car2.set_tag("Player");
      player2 = &car2.add<eng::Collider>();
      eng::Node& cone = s.create("Cone");
      cone.set_tag("player");  // tags compare exactly
      prop = &cone.add<eng::Collider>();
      eng::Node& zone = s.create("Bay");
      bay = &zone.add<Parking>();
      bay->ParkingText = parked;
      bay->CountDownText = counter;
      bay->CarControls = controls;
      bay->Slider = slider_root;
      bay->ParkingTimeSlider = slider;
    });
    w.frames(1);
  }
  // Calls the handler directly and runs no frames, so hold time builds up while the World's clock
  // stands still.
  void stay(eng::Collider* c, int steps) {
    for (int i = 0; i < steps; ++i) bay->on_trigger_stay(*c);
  }
  // Stays until the hold has run out; the number of physics steps it took.
  int stay_until_up(eng::Collider* c, int limit = 400) {
    // The limit ends the loop if the hold never runs out; 400 steps are 8 s, well past the 6 s
    // needed.
    int n = 0;
    while (!bay->isUp && n < limit) {
      bay->on_trigger_stay(*c);
      ++n;
    }
    return n;
  }
};

TEST_F(ParkingTest, SetUpHidesTheDisplaysShowsTheControlsAndClearsCompletion) {
  // Left over from an earlier level, as it were: set before loading so that set-up has something
  // to clear.
  state::flags(*w.rt).isComplete = true;
  load();
  EXPECT_FALSE(slider_root->active_self());
  EXPECT_TRUE(controls->active_self());
  EXPECT_FALSE(parked->node().active_self());
  EXPECT_FALSE(counter->node().active_self());
  EXPECT_FALSE(bay->isUp);
  EXPECT_EQ(bay->remaining_hold(), 6.0f);
  EXPECT_FALSE(state::flags(*w.rt).isComplete);
}

TEST_F(ParkingTest, SixSecondsAccumulateOverVisitsThenTheRewardFollowsOneSecondLater) {
  load();
  stay(player, 125);  // 2.5 s in the bay
  EXPECT_TRUE(slider_root->active_self());
  EXPECT_TRUE(counter->node().active_self());
  EXPECT_EQ(counter->text, "2");  // the fraction is dropped
  EXPECT_NEAR(slider->value(), 2.5f, 1e-3);
  stay(player, 25);
  w.run_for(2.0);  // out of the bay: nothing is reset
  // 125 + 25 steps of 0.02 s make 3 s, so 3 of the 6 remain despite the 2 s spent outside.
  EXPECT_NEAR(bay->remaining_hold(), 3.0f, 1e-3);
  const int steps = stay_until_up(player);
  EXPECT_GE(steps, 150);
  EXPECT_LE(steps, 151);  // 6 s of 0.02 s steps, give or take float rounding of the total
  EXPECT_FALSE(controls->active_self());
  EXPECT_FALSE(counter->node().active_self());
  EXPECT_EQ(drive_fixture::log_count("Trigger Enter"), 1u);
  EXPECT_FALSE(state::flags(*w.rt).isComplete);
  // 0.95 s and then 0.1 s more bracket the one-second delay between the end of the hold and
  // completion.
  w.run_for(0.95);
  EXPECT_FALSE(state::flags(*w.rt).isComplete);
  EXPECT_TRUE(gm->calls.empty());
  w.run_for(0.1);
  EXPECT_TRUE(state::flags(*w.rt).isComplete);
  EXPECT_TRUE(state::flags(*w.rt).isPause);
  EXPECT_FALSE(slider_root->active_self());
  EXPECT_TRUE(parked->node().active_self());
  ASSERT_EQ(gm->amounts, std::vector<std::int32_t>{100});
}

TEST_F(ParkingTest, SliderAndCounterStopPastFiveWhileTheHoldRunsOn) {
  load();
  stay(player, 260);  // 5.2 s
  const float stopped = slider->value();
  EXPECT_GT(stopped, 5.0f);
  EXPECT_LT(stopped, 5.03f);
  EXPECT_EQ(counter->text, "5");
  // 280 steps are 5.6 s in total: the slider no longer moves, yet the hold still has 0.4 s to go.
  stay(player, 20);
  EXPECT_EQ(slider->value(), stopped);
  EXPECT_FALSE(bay->isUp);
  stay_until_up(player);
  EXPECT_TRUE(bay->isUp);
}

TEST_F(ParkingTest, CrashLimitBlocksTheSliderButNotTheHold) {
  load();
  // Set after load(), because a crash reaches its limit during play; the full 6 s, 300 steps, must
  // still be served.
  state::flags(*w.rt).isParked = true;
  const int steps = stay_until_up(player);
  EXPECT_GE(steps, 300);
  EXPECT_LE(steps, 301);
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_FALSE(slider_root->active_self());
  w.run_for(1.1);
  EXPECT_TRUE(state::flags(*w.rt).isComplete);
}

TEST_F(ParkingTest, TwoPlayerCollidersHoldTwiceAsFastOtherTagsAreIgnored) {
  load();
  stay(prop, 500);
  EXPECT_EQ(bay->remaining_hold(), 6.0f);
  EXPECT_EQ(slider->value(), 0.0f);
  int rounds = 0;
  // Each round takes 2 x 0.02 s off the hold, so 6 s are gone after about 150 rounds instead of
  // 300.
  while (!bay->isUp && rounds < 400) {
    bay->on_trigger_stay(*player);
    bay->on_trigger_stay(*player2);
    ++rounds;
  }
  EXPECT_GE(rounds, 150);
  EXPECT_LE(rounds, 151);
}

TEST_F(ParkingTest, RewardIsSentOnceAndLaterStaysChangeNothing) {
  load();
  stay_until_up(player);
  w.run_for(1.1);
  // Taken after completion, so any further countdown by the 400 later stays would show as a
  // difference.
  const float hold = bay->remaining_hold();
  stay(player, 400);
  w.run_for(2.0);
  EXPECT_EQ(gm->count("CalculateScore"), 1);
  EXPECT_EQ(drive_fixture::log_count("Trigger Enter"), 1u);
  EXPECT_EQ(bay->remaining_hold(), hold);
}

TEST_F(ParkingTest, FrozenTimeStallsTheCompletionStep) {
  load();
  stay_until_up(player);
  // The one-second delay runs on scaled time: 3 s at scale 0 add nothing, and 1.05 s at scale 1
  // then finish it.
  w.rt->set_time_scale(0.0f);
  w.run_for(3.0);
  EXPECT_FALSE(state::flags(*w.rt).isComplete);
  w.rt->set_time_scale(1.0f);
  w.run_for(1.05);
  EXPECT_TRUE(state::flags(*w.rt).isComplete);
}

TEST_F(ParkingTest, WithoutAGameManagerTheParkingStillCompletes) {
  load(false);
  stay_until_up(player);
  w.run_for(1.1);
  EXPECT_TRUE(state::flags(*w.rt).isComplete);
  // The missing receiver is logged once and does not stop the completion flag from being set.
  EXPECT_EQ(drive_fixture::log_count("no object named \"GameManager\""), 1u);
}

}  // namespace
