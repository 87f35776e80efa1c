// The boot scene: time scale 1 on its first frame, then the asynchronous menu
// load 6.5 s of game time later, and not before.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "host/host.h"
#include "state/flags.h"

namespace {

struct BootTest : ::testing::Test {
  void SetUp() override { eng::Log::instance().set_echo(false); }
};

TEST_F(BootTest, MenuLoadBeginsAfterSixAndAHalfSecondsOfGameTime) {
  host::Host h;
  ASSERT_TRUE(h.start("Boot"));
  auto& rt = h.runtime();
  rt.frame(0.1);  // the first frame runs the boot component's set-up; the wait starts here
  // 6.5 s at 0.1 s frames: the wait ends on the 65th frame after it.
  for (int i = 0; i < 64; ++i) {
    rt.frame(0.1);
    ASSERT_FALSE(rt.loading_scene().has_value()) << "at game time " << rt.game_time();
  }
  rt.frame(0.1);
  EXPECT_EQ(rt.loading_scene().value_or(""), "MainMenu");
  EXPECT_EQ(rt.scene_name(), "Boot");  // the boot scene stays until the menu is ready
  for (int i = 0; i < 20 && rt.scene_name() == "Boot"; ++i) rt.frame(0.1);
  EXPECT_EQ(rt.scene_name(), "MainMenu");
}

TEST_F(BootTest, SetsTimeScaleToOneFirstSoAFrozenStartStillWaitsOnlySixAndAHalfSeconds) {
  host::Host h;
  h.runtime().set_time_scale(0.0f);  // left frozen by an earlier drive
  ASSERT_TRUE(h.start("Boot"));
  h.run_frames(1, 0.0);  // the first frame runs the boot component's set-up
  EXPECT_EQ(h.runtime().time_scale(), 1.0f);
  int frames = 0;
  while (!h.runtime().loading_scene() && frames < 1000) {
    h.run_frames(1, 0.1);
    ++frames;
  }
  EXPECT_EQ(frames, 65);
}

TEST_F(BootTest, FlagsStartUnsetAndSurviveTheBootToMenuLoad) {
  host::Host h;
  EXPECT_FALSE(state::flags(h.runtime()).mode.has_value());
  EXPECT_FALSE(state::flags(h.runtime()).route.has_value());
  state::flags(h.runtime()).route = "Main";
  h.start("Boot");
  h.run_frames(100, 0.1);
  EXPECT_EQ(h.runtime().scene_name(), "MainMenu");
  EXPECT_TRUE(state::flags(h.runtime()).route_is("Main"));
}

}  // namespace
