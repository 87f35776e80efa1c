#pragma once
// The keys and gamepad controls a player vehicle answers to. Vehicle reads
// its input through this table, and the controls card lists it, so the card
// always tells the bindings the game really has.
#include <array>
#include <string_view>

#include "engine/input/input.h"

namespace kit {

struct DriverBinding {
  std::string_view action;  // what the player does, as the card says it
  std::array<int, 2> keys;  // engine key codes; 0 for none
  std::string_view pad;  // the gamepad control, as the card says it
};

// Gamepad buttons (SDL game controller indices).
inline constexpr int kPadHandbrake = 0;  // south
inline constexpr int kPadBoost = 1;  // east

namespace driver {
inline constexpr DriverBinding kAccelerate{"Accelerate", {eng::key::kUp, 'w'}, "Right trigger"};
inline constexpr DriverBinding kBrake{"Brake, reverse", {eng::key::kDown, 's'}, "Left trigger"};
inline constexpr DriverBinding kSteerLeft{"Steer left", {eng::key::kLeft, 'a'}, "Left stick"};
inline constexpr DriverBinding kSteerRight{"Steer right", {eng::key::kRight, 'd'}, "Left stick"};
inline constexpr DriverBinding kHandbrake{"Handbrake", {eng::key::kSpace, 0}, "South button"};
inline constexpr DriverBinding kBoost{"Boost", {eng::key::kLeftShift, 0}, "East button"};
}  // namespace driver

inline constexpr std::array<DriverBinding, 6> kDriverBindings = {
    driver::kAccelerate, driver::kBrake, driver::kSteerLeft, driver::kSteerRight, driver::kHandbrake, driver::kBoost};

}  // namespace kit
