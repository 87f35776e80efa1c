#include "state/keys.h"

namespace state::keys {

std::optional<VehicleKeys> vehicle_keys(std::int32_t vehicle) {
  if (vehicle < 0 || vehicle >= kVehicleTypes) return std::nullopt;
  return kVehicleKeys[static_cast<std::size_t>(vehicle)];
}

std::string numbered(std::string_view prefix, std::int32_t n) {
  // Numbered keys carry no sign. A negative number (a corrupt stored index)
  // names no key at all, rather than aliasing a real one: callers skip an
  // empty key.
  if (n < 0) return std::string();
  return std::string(prefix) + std::to_string(n);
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
