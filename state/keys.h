#pragma once
// The catalogue of every stored key. No other code spells a key: it asks
// here. Values are signed 32-bit integers; a key never written reads 0.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace state::keys {

inline constexpr std::string_view kFirstPlay = "First Play";
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kCash = "Cash";
inline constexpr std::string_view kVehicle = "Vehicle";
inline constexpr std::string_view kLevelNumber = "Level Number";
inline constexpr std::string_view kLevelCompleted = "Level Completed";
inline constexpr std::string_view kTilt = "Tilt";
inline constexpr std::string_view kBtnControls = "Btn_controls";
// On-screen driving controls in a drive: 1 always; otherwise (0, never chosen)
// a small key card until the screen is touched, then the controls.
inline constexpr std::string_view kTouchControls = "Touch Controls";
// Graphics quality: 1 low, 2 medium, 3 high; 0 (never chosen) draws at the default, medium.
inline constexpr std::string_view kGraphicsQuality = "Graphics Quality";
// House adverts the player did not ask for (on pause, at page changes): 1 on;
// anything else off, so a new player sees only the ones asked for.
inline constexpr std::string_view kAdverts = "Adverts";
// 1 once the controls card has been shown (it opens by itself only before that).
inline constexpr std::string_view kControlsSeen = "Controls Seen";
// The window as the player last left it: size and position in screen
// coordinates, 1 when full screen. Never written reads 0 (the default window).
inline constexpr std::string_view kWindowWidth = "Window Width";
inline constexpr std::string_view kWindowHeight = "Window Height";
inline constexpr std::string_view kWindowX = "Window X";
inline constexpr std::string_view kWindowY = "Window Y";
inline constexpr std::string_view kWindowFullscreen = "Window Fullscreen";

// Vehicle type index stored under "Vehicle".
enum class VehicleType : std::int32_t { AutoRickshaw = 0, Jeep = 1, Bus = 2 };
inline constexpr int kVehicleTypes = 3;
// Levels of each vehicle type, indexed 0..kLevelsPerType-1 under "Level Number".
inline constexpr int kLevelsPerType = 15;

struct VehicleKeys {
  std::string_view level_prefix;  // + level index: 1 when unlocked
  std::string_view bought_prefix;  // + paint index: 1 when bought
  std::string_view equipped_key;  // equipped paint index
};

inline constexpr std::array<VehicleKeys, kVehicleTypes> kVehicleKeys = {{
    {"AutoLevel_", "BuyItem_Rikshaw", "EquipedItemRikshaw"},
    {"JeepLevel_", "BuyItem_Jeep", "EquipedItemJeep"},
    {"BusLevel_", "BuyItem_Bus", "EquipedItemBus"},
}};

// The row for a stored vehicle index; nullopt outside 0..2.
std::optional<VehicleKeys> vehicle_keys(std::int32_t vehicle);

// Prefix followed directly by the number in plain decimal (no separator,
// sign or leading zeros): level_key(2, 0) == "BusLevel_0". A negative
// number gives an empty key, which names nothing.
std::string numbered(std::string_view prefix, std::int32_t n);
std::string level_key(std::int32_t vehicle, std::int32_t level);  // empty for an unknown vehicle
std::string bought_key(std::int32_t vehicle, std::int32_t paint);  // empty for an unknown vehicle
std::string_view equipped_key(std::int32_t vehicle);  // empty for an unknown vehicle

// Yes/no values: only exactly 1 means yes.
inline bool yes(std::int32_t v) { return v == 1; }

}  // namespace state::keys
