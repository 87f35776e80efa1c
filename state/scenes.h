#pragma once
// Scene names, exactly as they are loaded.
#include <string_view>

namespace state::scenes {
inline constexpr std::string_view kBoot = "Boot";
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kGamePlay = "GamePlay";
inline constexpr std::string_view kMachineSelector = "Main";
inline constexpr std::string_view kExcavator = "ExcavatorControll";
inline constexpr std::string_view kCrane = "CraneControll";
inline constexpr std::string_view kBulldozer = "BullDozerControls";
inline constexpr std::string_view kLifter = "LifterControlls";
// Machine scenes the selector reaches through its further buttons.
inline constexpr std::string_view kDumper = "DumperControls";
inline constexpr std::string_view kCarrier = "CarrierControls";
inline constexpr std::string_view kLoader = "LoaderControls";
}  // namespace state::scenes
