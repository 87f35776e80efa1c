#pragma once
// Sums that are stored: a stored value is a signed 32-bit integer, so a sum
// that would leave that range stops at its limit instead of wrapping round
// (a cash total near the top must not turn negative).
#include <cstdint>
#include <limits>

namespace state {

inline std::int32_t sat_add(std::int32_t a, std::int32_t b) {
  const std::int64_t s = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

}  // namespace state

namespace state {

inline std::int32_t sat_sub(std::int32_t a, std::int32_t b) {
  const std::int64_t s = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

}  // namespace state
