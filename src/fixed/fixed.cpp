#include "fixed/fixed.h"

#include <cmath>

namespace {

// The tables are defined with this slightly short value of pi; with it every entry,
// the multiples of 30 degrees included, comes out as the game expects.
constexpr double TABLE_PI = 3.14159265;

std::array<std::int32_t, ANGLE_TABLE_SIZE> make_table(bool sine) {
  std::array<std::int32_t, ANGLE_TABLE_SIZE> table{};
  for (int d = 0; d < ANGLE_TABLE_SIZE; ++d) {
    const double rad = d * TABLE_PI / 180.0;
    // Truncation toward zero, as the static_cast does.
    table[d] = static_cast<std::int32_t>(1024.0 * (sine ? std::sin(rad) : std::cos(rad)));
  }
  return table;
}

}  // namespace

const std::array<std::int32_t, ANGLE_TABLE_SIZE> SIN_TABLE = make_table(true);
const std::array<std::int32_t, ANGLE_TABLE_SIZE> COS_TABLE = make_table(false);

std::int32_t radians_to_degrees(float theta) {
  const float degrees = static_cast<float>(theta * 360.0 / 6.283185307);
  return static_cast<std::int32_t>(degrees);  // toward zero
}

std::int32_t heading_toward(std::int32_t x, std::int32_t y, std::int32_t px, std::int32_t py) {
  const float dx = static_cast<float>(static_cast<std::int64_t>(x) - px);
  const float dy = static_cast<float>(static_cast<std::int64_t>(y) - py);
  // dx is the first argument: the game's convention, not the usual (y, x).
  const std::int32_t d = radians_to_degrees(std::atan2(dx, dy));
  return (630 - d) % 360;  // 630 - d is always positive
}
