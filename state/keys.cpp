#include "state/keys.h"

namespace state::keys {

std::optional<VehicleKeys> vehicle_keys(std::int32_t vehicle) {
  if (vehicle < 0 || vehicle >= kVehicleTypes) return std::nullopt;
  return kVehicleKeys[static_cast<std::size_t>(vehicle)];
}

std::string numbered(std::string_view prefix, std::int32_t n) {
  // Negative numbers never reach here from the game; if one does, its digits
  // follow the prefix with the sign dropped rather than forming "X_-1".
  const std::int64_t v = n < 0 ? -static_cast<std::int64_t>(n) : n;
  return std::string(prefix) + std::to_string(v);
}

std::string level_key(std::int32_t vehicle, std::int32_t level) {
  auto k = vehicle_keys(vehicle);
  return k ? numbered(k->level_prefix, level) : std::string();
}

std::string bought_key(std::int32_t vehicle, std::int32_t paint) {
  auto k = vehicle_keys(vehicle);
  return k ? numbered(k->bought_prefix, paint) : std::string();
}

std::string_view equipped_key(std::int32_t vehicle) {
  auto k = vehicle_keys(vehicle);
  return k ? k->equipped_key : std::string_view();
}

}  // namespace state::keys
