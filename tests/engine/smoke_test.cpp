/*
 * Starts a whole host on "Boot" and checks that this scene is current.
 */
#include <gtest/gtest.h>
#include "host/host.h"
TEST(Smoke, BootLoads) {
  host::Host h;
  ASSERT_TRUE(h.start("Boot"));
  EXPECT_EQ(h.runtime().scene_name(), "Boot");
}
