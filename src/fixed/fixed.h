// Fixed-point units, directions and the angle tables shared by play and drawing.
//
// Positions and speeds of moving things are signed 32-bit numbers in 1/1024 pixel
// (per tick). Directions are whole degrees: 0 right, 90 down the screen, 180 left,
// 270 up; stored directions lie in 0..360, where 360 means the same as 0.
#pragma once

#include <array>
#include <cstdint>

constexpr std::int32_t FIXED_ONE = 1024;
constexpr int ANGLE_TABLE_SIZE = 361;  // indices 0..360

// Fixed point to whole pixels, rounding toward minus infinity (arithmetic shift).
constexpr std::int32_t floor_fixed(std::int32_t v) { return v >> 10; }
constexpr std::int64_t floor_fixed(std::int64_t v) { return v >> 10; }
// Fixed point to whole pixels, rounding toward zero (signed division).
constexpr std::int32_t trunc_fixed(std::int32_t v) { return v / FIXED_ONE; }
constexpr std::int64_t trunc_fixed(std::int64_t v) { return v / FIXED_ONE; }

// 1024 x sin(d degrees) and 1024 x cos(d degrees), truncated toward zero, d = 0..360.
extern const std::array<std::int32_t, ANGLE_TABLE_SIZE> SIN_TABLE;
extern const std::array<std::int32_t, ANGLE_TABLE_SIZE> COS_TABLE;

// a reduced into 0..359 for any sign of a (C's % keeps the sign of a).
constexpr std::int32_t mod360(std::int32_t a) {
  const std::int32_t r = a % 360;
  return r < 0 ? r + 360 : r;
}

// Radians (single precision) to whole degrees: theta x 360.0 / 6.283185307 in double,
// rounded to float, then truncated toward zero.
std::int32_t radians_to_degrees(float theta);

// Direction 0..359 from a thing at (x, y) toward the point (px, py), all in 1/1024 px.
std::int32_t heading_toward(std::int32_t x, std::int32_t y, std::int32_t px, std::int32_t py);
