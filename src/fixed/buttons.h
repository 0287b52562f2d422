// The bits of a pad's button mask, as the game logic reads them: four directions and
// eight buttons. Every input device is turned into these bits by the input module; the
// view's arrow turning (fixed/view_geometry.h) maps the directions among themselves.
#pragma once

#include <cstdint>

constexpr std::uint32_t BTN_UP = 0x1;
constexpr std::uint32_t BTN_DOWN = 0x2;
constexpr std::uint32_t BTN_LEFT = 0x4;
constexpr std::uint32_t BTN_RIGHT = 0x8;
constexpr std::uint32_t BTN_1 = 0x10;
constexpr std::uint32_t BTN_2 = 0x20;
constexpr std::uint32_t BTN_3 = 0x40;
constexpr std::uint32_t BTN_4 = 0x80;
constexpr std::uint32_t BTN_5 = 0x100;
constexpr std::uint32_t BTN_6 = 0x200;
constexpr std::uint32_t BTN_7 = 0x400;
constexpr std::uint32_t BTN_8 = 0x800;

constexpr std::uint32_t BTN_DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT;
constexpr std::uint32_t BTN_START_MASK = 0xf0;   // BTN_1..BTN_4: start, continue
constexpr std::uint32_t BTN_LAUNCH_MASK = 0x38;  // BTN_RIGHT, BTN_1, BTN_2
constexpr std::uint32_t BTN_FAST_MASK = 0x3c0;   // BTN_3..BTN_6: fast paddle
