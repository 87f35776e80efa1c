/*
 * Drives the advert component inside a small menu scene and checks two records of what it did: the
 * panels it puts up and the runtime's advert log. The log counts calls by name whether or not they
 * had any effect, and counts adverts shown separately, so a refused show is told apart from one
 * never asked for. The usual path is load, request, show, then simulated time for delays,
 * countdowns and the cap between adverts. Rewards come back through a binding to a counting
 * component.
 */
#include "kit/adverts/adverts.h"

#include <gtest/gtest.h>

#include "driving/fixture.h"
#include "engine/core/scene.h"
#include "host/host.h"
#include "kit/adverts/advert_log.h"

namespace {

using drive_fixture::World;
using kit::Adverts;
using kit::advert_calls;

// Receives the reward the way scene objects do: the binding holds the text "Reward", which is
// matched to the operation published here, so the two spellings must agree.
class RewardSink : public eng::Component {
 public:
  int rewards = 0;
  void Reward() { ++rewards; }
  std::span<const eng::Operation> operations() const override {
    // Static because the returned span only points at the array, which must outlive the call.
    static const eng::Operation ops[] = {eng::op<&RewardSink::Reward>("Reward")};
    return ops;
  }
};

// Kept apart from the gtest fixture so that a test can also build fresh scenes of its own. Both
// pointers are null until load() runs, and they refer to components that belong to the scene.
struct AdScene {
  World w;
  Adverts* ads = nullptr;
  RewardSink* sink = nullptr;
  void load() {
    w.load("Menu", [this](eng::Scene& s) {
      ads = &s.create("Admob").add<Adverts>();
      sink = &s.create("Store").add<RewardSink>();
      ads->onReward.push_back(eng::Binding{sink, "Reward", {}});
    });
    w.frames(1);
  }
};

struct AdvertsTest : ::testing::Test, AdScene {};

TEST_F(AdvertsTest, EveryCallIsRecordedAndAShowWithNothingLoadedDoesNothing) {
  load();
  // Shown before any request, so nothing is loaded; the counts of 1 for both shows further down
  // come from these two calls.
  ads->ShowInterstitial();
  ads->ShowRewardedVideo();
  EXPECT_FALSE(ads->interstitial_panel()->active_self());
  EXPECT_FALSE(ads->rewarded_panel()->active_self());
  ads->RequestBanner();
  ads->RequestInterstitial();
  ads->RequestRewardedVideo();
  EXPECT_TRUE(ads->banner_shown());
  EXPECT_EQ(advert_calls(*w.rt).count("show-interstitial"), 1);
  EXPECT_EQ(advert_calls(*w.rt).count("show-rewarded"), 1);
  EXPECT_EQ(advert_calls(*w.rt).count("request-banner"), 1);
  EXPECT_EQ(advert_calls(*w.rt).count("request-interstitial"), 1);
  EXPECT_EQ(advert_calls(*w.rt).count("request-rewarded"), 1);
  EXPECT_EQ(advert_calls(*w.rt).shown, 0);
}

TEST_F(AdvertsTest, InterstitialCloseButtonAppearsAfterTheDelayEvenOverAFrozenGame) {
  load();
  ads->RequestInterstitial();
  ads->ShowInterstitial();
  EXPECT_TRUE(ads->interstitial_panel()->active_self());
  EXPECT_FALSE(ads->close_button()->active_self());
  // With game time stopped, the button can appear only if the delay runs on real time.
  w.rt->set_time_scale(0.0f);
  // The two waits bracket the delay: 0.1 s short of it, then 0.1 s past it.
  w.run_for(ads->closeDelay - 0.1);
  EXPECT_FALSE(ads->close_button()->active_self());
  w.run_for(0.2);
  ASSERT_TRUE(ads->close_button()->active_self());
  EXPECT_TRUE(ads->close_button()->get<eng::Button>()->click());
  EXPECT_FALSE(ads->interstitial_panel()->active_self());
  EXPECT_EQ(advert_calls(*w.rt).shown, 1);
  ads->ShowInterstitial();  // consumed: needs a new request
  EXPECT_FALSE(ads->interstitial_panel()->active_self());
}

TEST_F(AdvertsTest, RewardedVideoCountsDownThenReportsItsReward) {
  load();
  int callbacks = 0;
  ads->rewardCallback = [&] { ++callbacks; };
  ads->RequestRewardedVideo();
  ads->ShowRewardedVideo();
  EXPECT_EQ(ads->countdown_text()->text, "5");
  w.rt->set_time_scale(0.0f);
  w.run_for(2.5);
  // 2.5 s of the 5 are left and the text reads 3, so the countdown rounds up.
  EXPECT_EQ(ads->countdown_text()->text, "3");
  EXPECT_EQ(sink->rewards, 0);
  // 2.5 + 2.6 = 5.1 s, just past the end of the countdown.
  w.run_for(2.6);
  EXPECT_FALSE(ads->rewarded_panel()->active_self());
  EXPECT_EQ(sink->rewards, 1);
  EXPECT_EQ(callbacks, 1);
  // Waits out another full countdown to show that the reward is paid once.
  w.run_for(5.0);
  EXPECT_EQ(sink->rewards, 1);
}

TEST_F(AdvertsTest, AtMostOneAdvertIsShownPerIntervalAcrossKinds) {
  load();
  ads->RequestInterstitial();
  ads->ShowInterstitial();
  ads->CloseInterstitial();
  ads->RequestRewardedVideo();
  ads->ShowRewardedVideo();  // inside 90 s of the interstitial
  EXPECT_FALSE(ads->rewarded_panel()->active_self());
  EXPECT_EQ(advert_calls(*w.rt).shown, 1);
  // 89 s is still inside the 90 s interval; the later 1.5 s brings the total to 90.5 s and the
  // show is let through.
  w.run_for(89.0, 0.5);
  ads->ShowRewardedVideo();
  EXPECT_EQ(advert_calls(*w.rt).shown, 1);
  w.run_for(1.5, 0.5);
  ads->ShowRewardedVideo();  // still loaded: the capped show did not use it
  EXPECT_TRUE(ads->rewarded_panel()->active_self());
  EXPECT_EQ(advert_calls(*w.rt).shown, 2);
  EXPECT_EQ(advert_calls(*w.rt).count("show-rewarded"), 3);
}

TEST_F(AdvertsTest, TheCapOutlivesTheScene) {
  load();
  ads->RequestInterstitial();
  ads->ShowInterstitial();
  w.rt->load_scene("Menu");  // the same menu again: a new component
  // load_scene alone leaves the change pending. Once it is applied, the fixture's pointers belong
  // to the replaced scene, so the component is looked up again by name.
  w.rt->apply_pending_load();
  w.frames(1);
  Adverts* again = w.find("Admob")->get<Adverts>();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->interstitial_loaded());  // a fresh component
  again->RequestInterstitial();
  again->ShowInterstitial();
  // The advert was requested afresh, so only the cap can hold it back: the time of the last show
  // lives beyond the component.
  EXPECT_FALSE(again->interstitial_panel()->active_self());
  EXPECT_EQ(advert_calls(*w.rt).shown, 1);
}

TEST_F(AdvertsTest, SwitchedOffNothingIsShownButEveryCallIsRecorded) {
  for (bool process_switch : {true, false}) {
    // Each pass gets its own world, so the switch set in the first cannot affect the second.
    AdScene s;
    s.load();
    if (process_switch) {
      kit::set_adverts_allowed(*s.w.rt, false);
    } else {
      s.ads->enabled = false;
    }
    s.ads->RequestBanner();
    s.ads->RequestInterstitial();
    s.ads->ShowInterstitial();
    s.ads->RequestRewardedVideo();
    s.ads->ShowRewardedVideo();
    EXPECT_FALSE(s.ads->banner_shown());
    EXPECT_FALSE(s.ads->interstitial_panel()->active_self());
    EXPECT_FALSE(s.ads->rewarded_panel()->active_self());
    EXPECT_EQ(advert_calls(*s.w.rt).count("show-interstitial"), 1);
    EXPECT_EQ(advert_calls(*s.w.rt).count("request-banner"), 1);
    EXPECT_EQ(advert_calls(*s.w.rt).shown, 0);
  }
}

TEST_F(AdvertsTest, WithUnaskedAdvertsOffOnlyTheVideoThePlayerAskedForGoesUpAndPays) {
  load();
  bool unasked = false;
  // Captures the flag by reference, so changing the local variable later changes the answer.
  ads->showUnasked = [&](eng::Runtime&) { return unasked; };
  ads->RequestBanner();
  ads->RequestInterstitial();
  ads->ShowInterstitial();
  ads->RequestRewardedVideo();
  ads->ShowRewardedVideo();
  EXPECT_FALSE(ads->banner_shown());
  EXPECT_FALSE(ads->interstitial_panel()->active_self());
  EXPECT_FALSE(ads->rewarded_panel()->active_self());
  EXPECT_EQ(advert_calls(*w.rt).shown, 0);
  EXPECT_TRUE(ads->rewarded_loaded());  // the refused show kept it for the player
  // The player's own request takes a different call, which goes up although showUnasked still
  // answers false.
  ads->WatchRewardedVideo();
  ASSERT_TRUE(ads->rewarded_panel()->active_self());
  w.run_for(ads->rewardSeconds + 0.1);
  EXPECT_EQ(sink->rewards, 1);
  // One refused ShowRewardedVideo and one WatchRewardedVideo: both count under the same name.
  EXPECT_EQ(advert_calls(*w.rt).count("show-rewarded"), 2);
  // Switched on, the unasked ones go up again, inside the cap.
  unasked = true;
  ads->ShowInterstitial();
  EXPECT_FALSE(ads->interstitial_panel()->active_self());  // 90 s since the video
  w.run_for(ads->minInterval, 0.5);
  // Needs no new request: the refused shows left the interstitial loaded.
  ads->ShowInterstitial();
  EXPECT_TRUE(ads->interstitial_panel()->active_self());
}

TEST(AdvertsHost, NoAdvertsOptionClearsTheProcessSwitch) {
  {
    host::Options o;
    o.adverts = false;
    host::Host h(std::move(o));
    EXPECT_FALSE(h.adverts_enabled());
    EXPECT_FALSE(kit::adverts_allowed(h.runtime()));
  }
  // Built after the first host is gone, to show that its switch does not carry over to a host with
  // default options.
  host::Host h;
  EXPECT_TRUE(kit::adverts_allowed(h.runtime()));
}

}  // namespace
