// The desktop and browser icons: the game in one square tile as the player sees it upright, blocks
// across the top, a ball on its way up to them and the paddle at the bottom, drawn with
// the same bricks, orbs and colours as the sprite sheet. Every size is drawn afresh rather
// than shrunk, so the small ones stay sharp.
#include <filesystem>
#include <string>

#include "art.h"
#include "assets.h"
#include "palette.h"

namespace {

constexpr int ICON_SIZES[] = {32, 48, 64, 128, 256};
constexpr int WEB_ICON_SIZES[] = {192, 512};
constexpr int MASKABLE_SIZE = 512;
// A maskable icon may be cut to any shape inside the circle of 80 % of its size: the tile
// is drawn within that circle on a background that runs to every edge.
constexpr float MASKABLE_SAFE = 0.7f;
const Rgba TILE_BACKGROUND = hex(0x141a3e);

// One icon of size by size pixels, laid out on a grid of 64 units.
Canvas icon(int size) {
  const float k = static_cast<float>(size) / 64.0f;
  Canvas v = canvas_make(size, size);
  fill_round_rect(v, 0.5f * k, 0.5f * k, 63 * k, 63 * k, 11 * k, INK);
  fill_round_rect(v, 2 * k, 2 * k, 60 * k, 60 * k, 9.5f * k, TILE_BACKGROUND);
  glow_dot(v, 32 * k, 20 * k, 30 * k, with_alpha(hex(0x3b2a8a), 0.6f));
  // Three rows of blocks, the lowest row broken open where the ball is heading.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 2 && col == 2) continue;
      draw_brick(v, (7 + 17 * col) * k, (8 + 8.5f * row) * k, 16 * k, 7.5f * k,
                 BLOCK_COLOURS[static_cast<std::size_t>((row * 3 + col) % BLOCK_KINDS)]);
    }
  }
  // The ball, with the glow it has in flight.
  const Rgba ball = hex(0x7ff4ff);
  glow_dot(v, 41 * k, 39 * k, 9 * k, with_alpha(ball, 0.55f));
  draw_orb(v, 41 * k, 39 * k, 4.5f * k, ball);
  // The paddle's energy bar, the face the ball bounces on.
  fill_round_rect(v, 12 * k, 50 * k, 34 * k, 6 * k, 3 * k, hex(0x0b6f8f));
  fill_round_rect(v, 12.8f * k, 50.6f * k, 32.4f * k, 4.8f * k, 2.4f * k, NEON_CYAN);
  fill_round_rect(v, 15 * k, 51.5f * k, 28 * k, 1.6f * k, 0.8f * k, hex(0xe6fdff));
  return v;
}

}  // namespace

// The tile on a full-bleed background, for launchers that cut icons to their own shape.
Canvas maskable_icon(int size) {
  const int inner = static_cast<int>(static_cast<float>(size) * MASKABLE_SAFE);  // truncating
  const int at = (size - inner) / 2;
  const Canvas tile = icon(inner);
  Canvas v = canvas_make(size, size, TILE_BACKGROUND);
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) blend_pixel(v, at + x, at + y, canvas_get(tile, x, y));
  }
  return v;
}

bool write_icons(const std::string& root) {
  const std::string dir = root + "/packaging/icons";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (int size : ICON_SIZES) {
    if (!png_write(dir + "/zelq-block-" + std::to_string(size) + ".png", icon(size), true)) return false;
  }
  const std::string web = root + "/web";
  std::filesystem::create_directories(web, ec);
  for (int size : WEB_ICON_SIZES) {
    if (!png_write(web + "/icon-" + std::to_string(size) + ".png", icon(size), true)) return false;
  }
  return png_write(web + "/icon-maskable-" + std::to_string(MASKABLE_SIZE) + ".png", maskable_icon(MASKABLE_SIZE), false);
}
