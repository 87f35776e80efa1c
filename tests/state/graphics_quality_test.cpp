// The stored graphics quality: each level is kept under its key and read back;
// a key never written, or a value no version wrote, reads as the default.
#include <gtest/gtest.h>

#include "engine/store/settings_store.h"
#include "state/graphics_quality.h"
#include "state/keys.h"

namespace {

TEST(GraphicsQuality, StoredLevelsReadBackAndOddValuesReadAsTheDefault) {
  eng::MemoryStore store;
  EXPECT_EQ(state::graphics_quality(store), state::kDefaultQuality);
  for (auto level : {eng::QualityLevel::Low, eng::QualityLevel::Medium, eng::QualityLevel::High}) {
    state::set_graphics_quality(store, level);
    EXPECT_EQ(state::graphics_quality(store), level);
  }
  for (int odd : {-1, 4, 99}) {
    store.write(state::keys::kGraphicsQuality, odd);
    EXPECT_EQ(state::graphics_quality(store), state::kDefaultQuality) << odd;
  }
}

}  // namespace
