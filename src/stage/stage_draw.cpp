// The stage screen: background, frame, paddle, balls, blocks with shadows, score items,
// the score and ball-stock panel and the banners, written into fixed sprite slots.
// Positions in 1/1024 px become pixels by floor_fixed (arithmetic shift, toward minus
// infinity): items and recalled balls often fly at negative coordinates.
#include "stage/stage_draw.h"

#include "fixed/fixed.h"
#include "stage/field_grid.h"

namespace {

constexpr std::int32_t FIELD_TOP = FIELD_SCREEN_TOP;
constexpr std::int32_t BANNER_TICKS = 90;
constexpr std::int32_t BANNER_X = 280;
constexpr std::int32_t BANNER_W = 32;
constexpr std::int32_t SCORE_DIGITS = 8;
constexpr std::int32_t SCORE_LIMIT = 100000000;  // ten to the power SCORE_DIGITS
constexpr int STOCK_ICONS = 10;

using Rect = SpriteRect;

constexpr Rect BACKGROUND = {0, FIELD_TOP, 472, 256, 40, 0};
constexpr Rect FRAME_TOP = {0, 0, 472, 8, 32, 496};
constexpr Rect FRAME_BOTTOM = {0, 264, 472, 8, 32, 504};
constexpr Rect FRAME_RIGHT = {472, 0, 8, 272, 504, 240};
constexpr Rect SCORE_LABEL = {456, 12, 16, 64, 448, 256};
constexpr Rect STOCK_LABEL = {2, 12, 16, 48, 432, 256};
constexpr Rect STAGE_BANNER = {BANNER_X, 76, BANNER_W, 80, 368, 256};
constexpr Rect CLEAR_BANNER = {BANNER_X, 35, BANNER_W, 202, 400, 256};
constexpr Rect GAME_OVER_BANNER = {BANNER_X, 48, BANNER_W, 170, 176, 256};

// Non-negative remainder, whatever the sign of v.
constexpr std::int32_t mod_positive(std::int32_t v, std::int32_t m) {
  const std::int32_t r = v % m;
  return r < 0 ? r + m : r;
}

// The slot's sprite, or none when there is no display or the slot does not exist.
Sprite* slot_at(Stage* stage, int slot) {
  if (stage->display == nullptr) return nullptr;
  return sprite_at(stage->display, slot);
}

// A display without sprite slots (a run replayed only to be judged) shows nothing, and
// the whole screen is skipped at once rather than slot by slot.
bool has_sprites(Stage* stage) { return slot_at(stage, SLOT_BACKGROUND) != nullptr; }

// Angle and scale are left to the caller.
void put(Stage* stage, int slot, int image_slot, const Rect& r, std::int32_t visible = 1) {
  sprite_put(stage->display, slot, image_slot, r, visible);
}

void hide(Stage* stage, int slot) {
  Sprite* sprite = slot_at(stage, slot);
  if (sprite != nullptr) sprite->visible = 0;
}

}  // namespace

void draw_background(Stage* stage) { put(stage, SLOT_BACKGROUND, IMAGE_PICTURE, BACKGROUND); }

void draw_frame(Stage* stage) {
  put(stage, SLOT_FRAME_TOP, IMAGE_SHEET, FRAME_TOP);
  put(stage, SLOT_FRAME_BOTTOM, IMAGE_SHEET, FRAME_BOTTOM);
  put(stage, SLOT_FRAME_RIGHT, IMAGE_SHEET, FRAME_RIGHT);
}

void draw_paddle(Stage* stage) {
  Sprite* sprite = slot_at(stage, SLOT_PADDLE);
  if (sprite == nullptr) return;
  Rect r = {stage->paddle_x - 24,
            floor_fixed(stage->paddle_y) - (stage->paddle_length >> 1) + FIELD_TOP,
            24,
            stage->paddle_length,
            sprite->src_x,
            sprite->src_y};
  // A moving paddle alternates between two pictures every 10 ticks.
  const std::int32_t frame = mod_positive(stage->state_ticks / (PADDLE_FRAME_PERIOD / 2), 2);
  switch (stage->paddle_motion) {
    case 0: r.src_x = 472; r.src_y = 32; break;
    case 1: r.src_x = 448 - 24 * frame; r.src_y = 32; break;
    case 2: r.src_x = 400 - 24 * frame; r.src_y = 32; break;
    default: break;  // the picture stays as it was
  }
  put(stage, SLOT_PADDLE, IMAGE_SHEET, r);
}

void draw_balls(Stage* stage) {
  for (int k = 0; k < MAX_BALLS; ++k) {
    const Ball& ball = stage->balls[k];
    const int slot = SLOT_BALL_BASE + k;
    if (ball.active != 1) {
      hide(stage, slot);
      continue;
    }
    Sprite* sprite = slot_at(stage, slot);
    if (sprite == nullptr) continue;
    const std::int32_t px = floor_fixed(ball.x);
    const std::int32_t py = floor_fixed(ball.y);
    if (ball.kind > 9) {
      // The large look is turned to face the ball's direction.
      put(stage, slot, IMAGE_SHEET, Rect{px - 16, py - 8, 32, 32, 800 - 32 * ball.kind, 128});
      sprite->angle = static_cast<float>(360 - ball.angle);
    } else {
      put(stage, slot, IMAGE_SHEET,
          Rect{px - ball.half_width, py - ball.half_height + FIELD_TOP, 2 * ball.half_width,
               2 * ball.half_height, 468 - 16 * ball.kind, 96});
      // The slot may have shown a large ball before; a normal one takes the plain path.
      sprite->angle = 0.0f;
    }
  }
}

void draw_blocks(Stage* stage) {
  for (std::int32_t k = 0; k < stage->block_count; ++k) {
    const Block& b = stage->blocks[k];
    const std::int32_t visible = b.active == 1 ? 1 : 0;
    const std::int32_t left = b.x - (b.width >> 1);
    const std::int32_t top = b.y - (b.height >> 1);
    put(stage, SLOT_BLOCK_BASE + k, IMAGE_SHEET,
        Rect{left, top + FIELD_TOP, b.width, b.height, 512 - 16 * b.kind, 0}, visible);
    // The shadow falls 3 px left and below, under every block by its lower slot.
    put(stage, SLOT_SHADOW_BASE + k, IMAGE_SHEET,
        Rect{left - 3, top + FIELD_TOP + 3, b.width, b.height, 240, 0}, visible);
  }
}

void draw_items(Stage* stage) {
  for (int k = 0; k < MAX_ITEMS; ++k) {
    const ScoreItem& item = stage->items[k];
    const int slot = SLOT_ITEM_BASE + k;
    if (item.active != 1) {
      hide(stage, slot);
      continue;
    }
    // Items are centred on their field position with no shift down to the field.
    put(stage, slot, IMAGE_SHEET,
        Rect{floor_fixed(item.x) - 8, floor_fixed(item.y) - 8, 16, 16, 496, 112});
  }
}

void draw_score_panel(Stage* stage) {
  put(stage, SLOT_SCORE_LABEL, IMAGE_SHEET, SCORE_LABEL);
  // Eight digits with leading zeros, the most significant on top. A negative score
  // shows as zeros so that no glyph outside the digit cells is ever picked.
  std::int32_t v = stage->score;
  if (v >= SCORE_LIMIT) v = SCORE_LIMIT - 1;
  if (v < 0) v = 0;
  std::int32_t place = SCORE_LIMIT;
  for (int k = 0; k < SCORE_DIGITS; ++k) {
    place /= 10;
    std::int32_t d = v / place;
    v -= d * place;
    if (d > 9) d = 9;
    put(stage, SLOT_SCORE_DIGITS + k, IMAGE_SHEET, Rect{456, 72 + 14 * k, 16, 14, 464, 256 + 16 * d});
  }

  put(stage, SLOT_STOCK_LABEL, IMAGE_SHEET, STOCK_LABEL);
  for (int k = 0; k < STOCK_ICONS; ++k) {
    put(stage, SLOT_STOCK_ICONS + k, IMAGE_SHEET, Rect{2, 60 + 11 * k, 10, 10, 486, 96},
        stage->balls_in_stock > k ? 1 : 0);
  }
}

void draw_stage_banner(Stage* stage) {
  if (stage->state_ticks > BANNER_TICKS) {
    hide(stage, SLOT_BANNER);
    hide(stage, SLOT_STAGE_NUMBER);
    return;
  }
  put(stage, SLOT_BANNER, IMAGE_SHEET, STAGE_BANNER);
  // Stage numbers stand in two columns of five cells in the sheet.
  const std::int32_t n = stage->stage_number - 1;
  put(stage, SLOT_STAGE_NUMBER, IMAGE_SHEET,
      Rect{BANNER_X, 164, BANNER_W, 32, 336 - 32 * (n / 5), 256 + 32 * mod_positive(n, 5)});
}

void draw_clear_banner(Stage* stage) {
  if (stage->state_ticks > BANNER_TICKS) {
    hide(stage, SLOT_BANNER);
    return;
  }
  put(stage, SLOT_BANNER, IMAGE_SHEET, CLEAR_BANNER);
}

bool stage_waits_for_press(const Stage* stage) {
  return stage != nullptr && stage->state == STAGE_STATE_CLEAR && stage->balls_in_play == 0 &&
         stage->state_ticks > BANNER_TICKS;
}

void draw_game_over_banner(Stage* stage) { put(stage, SLOT_BANNER, IMAGE_SHEET, GAME_OVER_BANNER); }

std::int32_t stage_paddle_screen_y(const Stage* stage) {
  return stage->paddle_y + FIELD_TOP * FIXED_ONE;
}

void stage_draw_play(Stage* stage) {
  if (!has_sprites(stage)) return;
  draw_background(stage);
  draw_frame(stage);
  draw_paddle(stage);
  draw_balls(stage);
  draw_blocks(stage);
  draw_items(stage);
  draw_score_panel(stage);
  draw_stage_banner(stage);
}

void stage_draw_clear(Stage* stage) {
  if (!has_sprites(stage)) return;
  draw_background(stage);
  draw_frame(stage);
  draw_paddle(stage);
  draw_balls(stage);
  draw_items(stage);
  draw_score_panel(stage);
  draw_clear_banner(stage);
}

void stage_draw_game_over(Stage* stage) {
  if (!has_sprites(stage)) return;
  draw_background(stage);
  draw_frame(stage);
  draw_paddle(stage);
  draw_balls(stage);
  draw_items(stage);
  draw_score_panel(stage);
  draw_game_over_banner(stage);
}
