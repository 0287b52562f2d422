// Colours shared by the sheet and the pictures, so blocks, balls and text keep
// one look across the game.
#pragma once

#include <array>

#include "canvas.h"

constexpr int BLOCK_KINDS = 9;

// Block kind k (1..9) is BLOCK_COLOURS[k - 1].
inline const std::array<Rgba, BLOCK_KINDS> BLOCK_COLOURS = {
    hex(0xff3b5c), hex(0xff8a1f), hex(0xffd60a), hex(0x3ddc4a), hex(0x16d9e3),
    hex(0x3b82ff), hex(0x9b5cff), hex(0xff4fd8), hex(0xdfe6f2)};

inline const Rgba NEON_CYAN = hex(0x29e6ff);
inline const Rgba NEON_PINK = hex(0xff4fd8);
inline const Rgba NEON_GOLD = hex(0xffc83d);
inline const Rgba INK = hex(0x0a0c24);
inline const Rgba WHITE = hex(0xffffff);
