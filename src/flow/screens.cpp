// The fixed screens of the game flow. Each call rewrites its sprite slots from the
// flow's counter and hi-score table; nothing is drawn here.
#include "flow/screens.h"

#include <algorithm>
#include <cstdint>

namespace {

// Slots and sheet rectangles of the title screen.
constexpr int TITLE_PICTURE_SLOT = 0;
constexpr int TITLE_LOGO_SLOT = 1;
constexpr int TITLE_PROMPT_SLOT = 2;
constexpr int PROMPT_HALF_PERIOD = TITLE_PROMPT_PERIOD / 2;  // shown 30 ticks, hidden 30 ticks

// The ranking: rows stand side by side, each 24 px left of the one before.
constexpr int RANKING_HEADING_SLOT = 910;
constexpr int RANK_LABEL_SLOT = 10;
constexpr int RANK_ROW_SLOTS = 9;
constexpr int RANK_ROW_X = 240;
constexpr int RANK_ROW_STEP = 24;
constexpr int RANK_DIGITS = 8;
constexpr int RANK_DIGIT_BASE = 11;  // number_draw adds 910

// Digit glyphs stand in one column of the sheet, 16 px apart.
constexpr int NUMBER_SLOT_BASE = 910;
constexpr int DIGIT_W = 16;
constexpr int DIGIT_H = 14;
constexpr int DIGIT_SRC_X = 464;
constexpr int DIGIT_SRC_Y = 256;
constexpr int DIGIT_CELL = 16;
constexpr int DIGIT_STEP_Y = 14;

// The ending: a wide panel crossing one pixel per tick and a strip that stops.
constexpr int ENDING_PANEL_START = -440;
constexpr int ENDING_STRIP_START = -480;
constexpr int ENDING_STRIP_LAST_MOVE = 679;
constexpr int ENDING_STRIP_REST_X = 200;

// 10 to the power e. Exponents past 18 stay at 10^18: no int has digits up there.
std::int64_t power_of_ten(int e) {
  std::int64_t p = 1;
  for (int i = 0; i < e && i < 18; ++i) p *= 10;
  return p;
}

}  // namespace

void title_screen_draw(GameFlow* flow) {
  if (flow == nullptr) return;
  Display* display = flow->display;
  sprite_put(display, TITLE_PICTURE_SLOT, IMAGE_PICTURE, {0, 0, 480, 272, 32, 0});
  sprite_put(display, TITLE_LOGO_SLOT, IMAGE_SHEET, {320, 40, 76, 192, 228, 256});
  if ((flow->counter / PROMPT_HALF_PERIOD) % 2 == 0) {
    sprite_put(display, TITLE_PROMPT_SLOT, IMAGE_SHEET, {64, 43, 16, 185, 208, 256});
  } else if (Sprite* prompt = sprite_at(display, TITLE_PROMPT_SLOT)) {
    prompt->visible = 0;  // keeps its place and size while hidden
  }
}

void ranking_draw(GameFlow* flow) {
  if (flow == nullptr) return;
  Display* display = flow->display;
  sprite_put(display, RANKING_HEADING_SLOT, IMAGE_SHEET, {272, 96, 16, 80, 448, 320});
  for (int i = 0; i < HISCORE_COUNT; ++i) {
    const int x = RANK_ROW_X - RANK_ROW_STEP * i;
    sprite_put(display, RANK_LABEL_SLOT + RANK_ROW_SLOTS * i, IMAGE_SHEET,
               {x, 64, 16, 32, 432, 304 + 32 * i});
    number_draw(flow, x, 96, RANK_DIGITS, RANK_DIGIT_BASE + RANK_ROW_SLOTS * i,
                flow->hiscores[i]);
  }
}

void ending_screen_draw(GameFlow* flow) {
  if (flow == nullptr) return;
  Display* display = flow->display;
  const int t = flow->counter;
  const int strip_x = t <= ENDING_STRIP_LAST_MOVE ? t + ENDING_STRIP_START : ENDING_STRIP_REST_X;
  sprite_put(display, 0, IMAGE_PICTURE, {0, 0, 480, 272, 32, 0});
  sprite_put(display, 1, IMAGE_PICTURE, {t + ENDING_PANEL_START, 16, 420, 240, 92, 272});
  sprite_put(display, 2, IMAGE_PICTURE, {strip_x, 16, 30, 240, 32, 272});
}

void number_draw(GameFlow* flow, int x, int y, int digits, int base_slot, int value) {
  if (flow == nullptr || digits <= 0) return;
  const std::int64_t limit = power_of_ten(digits);
  // Only an edited hi-score file gives a negative value; it shows as zeros so that no
  // digit ever picks a rectangle above the glyph column.
  std::int64_t v = std::clamp<std::int64_t>(value, 0, limit - 1);
  for (int k = 0; k < digits; ++k) {
    const std::int64_t place = power_of_ten(digits - 1 - k);
    const int d = static_cast<int>(std::min<std::int64_t>(v / place, 9));  // integer division
    v -= d * place;
    sprite_put(flow->display, NUMBER_SLOT_BASE + base_slot + k, IMAGE_SHEET,
               {x, y + DIGIT_STEP_Y * k, DIGIT_W, DIGIT_H, DIGIT_SRC_X,
                DIGIT_SRC_Y + DIGIT_CELL * d});
  }
}
