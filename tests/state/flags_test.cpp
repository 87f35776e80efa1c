#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "state/flags.h"

// Each running game has its own flags: a second game in the same process
// (tests, a scenario after another) starts from the start state.
TEST(Flags, BelongToTheirRunningGame) {
  auto a = std::make_unique<eng::Runtime>(eng::Services{});
  state::flags(*a).mode = "TimeBased";
  state::flags(*a).isPause = true;
  eng::Runtime b{eng::Services{}};
  EXPECT_FALSE(state::flags(b).mode.has_value());
  EXPECT_FALSE(state::flags(b).isPause);
  EXPECT_TRUE(state::flags(*a).mode_is("TimeBased"));
  a.reset();
  eng::Runtime c{eng::Services{}};
  EXPECT_FALSE(state::flags(c).isPause);
  state::reset_flags(b);
  EXPECT_FALSE(state::flags(b).mode.has_value());
}
