// The key catalogue: the exact text of every key the game stores, the
// vehicle table and the prefix + number rule.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/keys.h"

namespace {

namespace keys = state::keys;

TEST(Keys, FixedKeysAreSpelledExactly) {
  // The blanks, the case and "Btn_controls" are part of the stored format.
  EXPECT_EQ(keys::kFirstPlay, "First Play");
  EXPECT_EQ(keys::kSound, "Sound");
  EXPECT_EQ(keys::kMusic, "Music");
  EXPECT_EQ(keys::kCash, "Cash");
  EXPECT_EQ(keys::kVehicle, "Vehicle");
  EXPECT_EQ(keys::kLevelNumber, "Level Number");
  EXPECT_EQ(keys::kLevelCompleted, "Level Completed");
  EXPECT_EQ(keys::kTilt, "Tilt");
  EXPECT_EQ(keys::kBtnControls, "Btn_controls");
}

TEST(Keys, VehicleRowsAndNumberedKeys) {
  struct Row {
    std::int32_t vehicle, number;
    const char* level;  // level_key(vehicle, number)
    const char* bought;  // bought_key(vehicle, number)
    const char* equipped;  // equipped_key(vehicle)
  };
  const Row rows[] = {
      {0, 0, "AutoLevel_0", "BuyItem_Rikshaw0", "EquipedItemRikshaw"},  // first level and paint
      {0, 15, "AutoLevel_15", "BuyItem_Rikshaw15", "EquipedItemRikshaw"},  // one past the last level button
      {1, 15, "JeepLevel_15", "BuyItem_Jeep15", "EquipedItemJeep"},
      {1, 7, "JeepLevel_7", "BuyItem_Jeep7", "EquipedItemJeep"},
      {2, 0, "BusLevel_0", "BuyItem_Bus0", "EquipedItemBus"},  // paint prefixes end without "_"
      {2, 10, "BusLevel_10", "BuyItem_Bus10", "EquipedItemBus"},  // plain decimal: no leading zeros
      {2, 2147483647, "BusLevel_2147483647", "BuyItem_Bus2147483647", "EquipedItemBus"},
      {-1, 0, "", "", ""},  // unknown vehicle types have no keys
      {3, 0, "", "", ""},
      {0, -1, "", "", "EquipedItemRikshaw"},  // a negative number names no key, never "AutoLevel_1"
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("vehicle " + std::to_string(r.vehicle) + ", number " + std::to_string(r.number));
    EXPECT_EQ(keys::level_key(r.vehicle, r.number), r.level);
    EXPECT_EQ(keys::bought_key(r.vehicle, r.number), r.bought);
    EXPECT_EQ(keys::equipped_key(r.vehicle), r.equipped);
    EXPECT_EQ(keys::vehicle_keys(r.vehicle).has_value(), r.vehicle >= 0 && r.vehicle < keys::kVehicleTypes);
  }
}

TEST(Keys, NoTwoVehicleTypesShareAKey) {
  // A bought paint of one vehicle type must never read as another's.
  std::set<std::string> seen;
  for (std::int32_t v = 0; v < keys::kVehicleTypes; ++v)
    for (std::int32_t n = 0; n < 20; ++n) {
      EXPECT_TRUE(seen.insert(keys::level_key(v, n)).second) << keys::level_key(v, n);
      EXPECT_TRUE(seen.insert(keys::bought_key(v, n)).second) << keys::bought_key(v, n);
    }
  for (std::int32_t v = 0; v < keys::kVehicleTypes; ++v)
    EXPECT_TRUE(seen.insert(std::string(keys::equipped_key(v))).second);
}

TEST(Keys, OnlyExactlyOneMeansYes) {
  EXPECT_TRUE(keys::yes(1));
  for (std::int32_t v : {0, 2, -1, 1000}) EXPECT_FALSE(keys::yes(v)) << v;
}

}  // namespace
