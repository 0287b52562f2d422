#include "busy_stage.h"

#include "stage/stage_draw.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <string>

namespace {

const std::string DATA_DIR = std::string(ZELQ_SOURCE_DIR) + "/data/";

// A stand-in sprite sheet with the layout IMG_Load gives an RGBA picture: 32 bits,
// bytes red, green, blue, alpha in memory, per-surface alpha on. Half transparent
// pixels so the blits do real blending work.
SDL_Surface* make_sheet() {
  SDL_Surface* sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 512, 32, 0x000000ff, 0x0000ff00,
                                            0x00ff0000, 0xff000000);
  if (sheet == nullptr) return nullptr;
  SDL_LockSurface(sheet);
  for (int y = 0; y < sheet->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch);
    for (int x = 0; x < sheet->w; ++x) {
      Uint32 alpha = ((x ^ y) & 3) == 0 ? 0x80u : 0xffu;
      row[x] = (alpha << 24) | (static_cast<Uint32>(x & 0xff) << 16) | (static_cast<Uint32>(y & 0xff) << 8) | 0x40u;
    }
  }
  SDL_UnlockSurface(sheet);
  return sheet;
}

// The first stage picture named by the shipped list, or "" when there is none.
std::string first_stage_picture() {
  std::FILE* list = std::fopen((DATA_DIR + "stagepic.dat").c_str(), "r");
  if (list == nullptr) return "";
  char line[256] = {};
  if (std::fgets(line, sizeof line, list) == nullptr) line[0] = '\0';
  std::fclose(list);
  line[std::strcspn(line, "\r\n\a")] = '\0';
  return line[0] == '\0' ? "" : std::string(ZELQ_SOURCE_DIR) + "/" + line;
}

// Without the shipped picture, an opaque 512 by 256 picture goes through the same
// converted load the game uses (from a temporary BMP file).
void load_stand_in_picture(Display* display) {
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 256, 24, 0xff0000, 0x00ff00, 0x0000ff, 0);
  if (picture == nullptr) return;
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 30, 90, 60));
  char path[] = "/tmp/zelq-bench-picture-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) {
    close(fd);
    if (SDL_SaveBMP(picture, path) == 0) display_load_image_converted(display, IMAGE_PICTURE, path);
    std::remove(path);
  }
  SDL_FreeSurface(picture);
}

void build_stage(Stage* s, Display* display) {
  *s = Stage{};
  s->display = display;
  s->state = STAGE_STATE_PLAY;
  s->state_ticks = 10;  // the stage banner and number are still on show
  s->score = 12345678;
  // A stock of ten beside ten balls in play is more than a run can have at once; it
  // keeps all ten stock icons on the screen, so the frame is an upper bound.
  s->balls_in_stock = 10;
  s->balls_in_play = MAX_BALLS;
  s->launch_speed = 4700;
  s->top_speed = 7000;
  s->stage_number = 10;
  s->paddle_length = 56;
  s->paddle_x = 24;
  s->paddle_y = 128 * 1024;
  s->paddle_motion = 0;

  // Every cell of the 24 by 8 field holds a block.
  int k = 0;
  for (int column = 0; column < 24; ++column) {
    for (int row = 0; row < 8; ++row, ++k) {
      s->blocks[k] = Block{1, 32, 16, 408 - 16 * column, 16 + 32 * row, 1 + k % 9, 10};
    }
  }
  s->block_count = k;
  s->blocks_left = k;

  // The blocks fill x 32..416, so the balls fly in the strip to their right: two about
  // to hit the right-hand column, the others towards the wall or along the strip.
  // Eight are large (kinds 10..12, drawn turned), two normal.
  static constexpr int BALL_ANGLES[MAX_BALLS] = {180, 190, 30, 75, 120, 250, 300, 345, 10, 200};
  for (int b = 0; b < MAX_BALLS; ++b) {
    Ball& ball = s->balls[b];
    ball.active = 1;
    ball.half_width = 6;
    ball.half_height = 6;
    ball.x = (b < 2 ? 424 : 436 + 4 * (b % 8)) * 1024;
    ball.y = (20 + 24 * b) * 1024;
    ball.speed = 4700;
    ball.angle = BALL_ANGLES[b];
    ball.kind = b < 8 ? 10 + b % 3 : b % 3;
  }

  // Every item homing on the paddle, spread over the field, none near enough to be
  // collected this tick.
  for (int i = 0; i < MAX_ITEMS; ++i) {
    ScoreItem& item = s->items[i];
    item.active = 1;
    item.x = (120 + (i * 37) % 340) * 1024;
    item.y = (12 + (i * 53) % 232) * 1024;
    item.countdown = 0;
    item.speed = 3000 + 30 * i;
    item.angle = (i * 29) % 360;
    item.value = 10;
  }
}

}  // namespace

BusyStage* busy_stage_create() {
  Display* display = display_create(480, 272, 32);
  if (display == nullptr || display->images == nullptr) {
    display_destroy(display);
    return nullptr;
  }
  auto* busy = new (std::nothrow) BusyStage{};
  if (busy == nullptr) {
    display_destroy(display);
    return nullptr;
  }
  busy->display = display;

  display_load_image(display, IMAGE_SHEET, (DATA_DIR + "parts00.png").c_str());
  busy->real_sheet = image_at(display, IMAGE_SHEET) != nullptr;
  if (!busy->real_sheet) display->images->slots[IMAGE_SHEET] = make_sheet();  // the bank owns it

  std::string picture = first_stage_picture();
  if (!picture.empty()) display_load_image_converted(display, IMAGE_PICTURE, picture.c_str());
  busy->real_picture = image_at(display, IMAGE_PICTURE) != nullptr;
  if (!busy->real_picture) load_stand_in_picture(display);

  busy->stage = new (std::nothrow) Stage{};
  if (busy->stage == nullptr) {
    busy_stage_destroy(busy);
    return nullptr;
  }
  build_stage(&busy->snapshot, display);
  busy_stage_reset(busy);
  stage_draw_play(busy->stage);
  return busy;
}

void busy_stage_destroy(BusyStage* busy) {
  if (busy == nullptr) return;
  delete busy->stage;
  display_destroy(busy->display);
  delete busy;
}

void busy_stage_reset(BusyStage* busy) { std::memcpy(busy->stage, &busy->snapshot, sizeof(Stage)); }

namespace {

int clipped_area(int x, int y, int w, int h, int width, int height) {
  int left = std::max(x, 0), top = std::max(y, 0);
  int right = std::min(x + w, width), bottom = std::min(y + h, height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// Side of the square buffer the turned path blits for this sprite.
int rotozoom_side(const Sprite& s) {
  int a = static_cast<int>(s.angle) % 360;  // truncation, as the drawing path takes it
  if (a == 0) {
    int zx = static_cast<int>(s.scale_x * 1024.0f), zy = static_cast<int>(s.scale_y * 1024.0f);
    return std::max(zx * s.w, zy * s.h) >> 10;
  }
  int kx = static_cast<int>(s.scale_x * 1448.0f), ky = static_cast<int>(s.scale_y * 1448.0f);
  return std::max(s.w * kx, s.h * ky) >> 10;
}

}  // namespace

std::size_t frame_blit_bytes(Display* display) {
  std::size_t bytes = 0;
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    const Sprite* s = sprite_at(display, slot);
    if (s == nullptr || s->visible != 1 || s->image == nullptr) continue;
    int area;
    if (s->scale_x == 1.0f && s->scale_y == 1.0f && s->angle == 0.0f) {
      // The library clips the source rectangle to the image first.
      int sx = std::max(s->src_x, 0), sy = std::max(s->src_y, 0);
      int w = std::min(s->src_x + s->w, s->image->w) - sx;
      int h = std::min(s->src_y + s->h, s->image->h) - sy;
      if (w <= 0 || h <= 0) continue;
      area = clipped_area(s->x + (sx - s->src_x), s->y + (sy - s->src_y), w, h, display->width, display->height);
    } else {
      int side = rotozoom_side(*s);
      area = clipped_area(s->x + s->w / 2 - side / 2, s->y + s->h / 2 - side / 2, side, side,
                          display->width, display->height);
    }
    bytes += static_cast<std::size_t>(area) * 4;
  }
  return bytes;
}
