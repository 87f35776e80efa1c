#pragma once
// The menu's own content (content/menu.json): its texts and the layout of
// the showrooms. The paint schemes the stores sell, with their prices and
// ratings, are the vehicles' paints in content/vehicles.json, read by the
// driving scene too.
//
// A malformed file is reported (naming the file and the item) and the menu
// is built with the texts and layout below, so it always opens.
#include <array>
#include <filesystem>
#include <string>

namespace scenes::menu {

struct MenuContent {
  std::string title = "Parking Challenge";
  std::string subtitle = "Auto-rickshaw \xC2\xB7 Jeep \xC2\xB7 Bus";
  std::array<std::string, 3> vehicle_labels{"Auto-rickshaw", "Jeep", "Bus"};  // by vehicle type
  std::array<std::string, 3> store_titles{"Auto-rickshaw paint shop", "Jeep paint shop", "Bus paint shop"};
  std::string free_label = "Free drive";
  std::string timed_label = "Against the clock";
  std::array<float, 3> spacing{6, 7, 15};  // metres between two schemes of a showroom, by vehicle type
  float heading = 145;  // degrees: the way the showroom models face
  float camera_pitch = 14;  // degrees down of the showroom cameras
  float camera_yaw = 0;  // degrees about the vertical of the showroom cameras
  std::array<float, 3> camera_fov{26, 36, 56};  // vertical field of view of each store's camera, by vehicle type
};

// Reads and checks a menu file; throws std::runtime_error naming the file
// and the item that is wrong.
MenuContent load_menu_content(const std::filesystem::path& file);

// The game's menu content, loaded once; on an error, logged, the defaults.
const MenuContent& menu_content();

}  // namespace scenes::menu
