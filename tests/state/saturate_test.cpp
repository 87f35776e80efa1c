// Stored sums stop at the limits of a stored value instead of wrapping round.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "state/saturate.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(Saturate, SumsStopAtTheLimits) {
  struct Row {
    std::int32_t a, b, add, sub;
  };
  // {0, kMin} subtracts to kMax because the true difference, 2147483648, is one more than an
  // int32_t holds. {kMin, kMax} adds to -1: two extreme operands with a sum in range must come
  // through exactly, not be clamped.
  const Row rows[] = {
      {1000, 1000, 2000, 0},
      {kMax, 1, kMax, kMax - 1},
      {kMax - 500, 1000, kMax, kMax - 1500},
      {kMin, -1, kMin, kMin + 1},
      {0, kMin, kMin, kMax},
      {-5, 3, -2, -8},
      {kMax, kMax, kMax, 0},
      {kMin, kMax, -1, kMin},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(state::sat_add(r.a, r.b), r.add) << r.a << " + " << r.b;
    EXPECT_EQ(state::sat_sub(r.a, r.b), r.sub) << r.a << " - " << r.b;
  }
}

}  // namespace
