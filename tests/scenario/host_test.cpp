// Two games in one process keep their own flags, advert calls and logs.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "host/host.h"
#include "kit/adverts/advert_log.h"
#include "state/flags.h"

TEST(Host, TwoGamesInOneProcessShareNoState) {
  auto first = std::make_unique<host::Host>();
  state::flags(first->runtime()).isPause = true;
  state::flags(first->runtime()).route = "levels";
  kit::advert_calls(first->runtime()).record("show-rewarded");
  eng::log("first game line");
  EXPECT_EQ(first->log().count_containing("first game line"), 1u);

  host::Options quiet;
  quiet.adverts = false;
  host::Host second(std::move(quiet));
  EXPECT_FALSE(state::flags(second.runtime()).isPause);
  EXPECT_FALSE(state::flags(second.runtime()).route.has_value());
  EXPECT_EQ(kit::advert_calls(second.runtime()).count("show-rewarded"), 0);
  EXPECT_FALSE(kit::adverts_allowed(second.runtime()));
  EXPECT_TRUE(kit::adverts_allowed(first->runtime()));
  EXPECT_EQ(second.log().count_containing("first game line"), 0u);
  eng::log("second game line");  // the newest game's log is the one in use
  EXPECT_EQ(second.log().count_containing("second game line"), 1u);
  EXPECT_EQ(first->log().count_containing("second game line"), 0u);

  first.reset();  // the older game ends first: the newer one keeps its log
  eng::log("still second");
  EXPECT_EQ(second.log().count_containing("still second"), 1u);
}

TEST(Log, KeepsTheRecentLinesOnlyAndCountsThemAll) {
  eng::Log l;
  l.set_echo(false);
  const std::size_t n = eng::Log::kCapacity + 500;
  for (std::size_t i = 0; i < n; ++i) l.write("line " + std::to_string(i));
  EXPECT_EQ(l.lines().size(), eng::Log::kCapacity);
  EXPECT_EQ(l.lines().front(), "line 500");
  EXPECT_EQ(l.lines().back(), "line " + std::to_string(n - 1));
  EXPECT_EQ(l.total(), n);
}
