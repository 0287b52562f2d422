// The Stage record: creation, per-run defaults, the score hand-over and the set-up
// before each stage.
#include "stage/stage.h"

#include "fixed/fixed.h"

#include <new>

namespace {

constexpr std::int32_t STOCK_PER_RUN = 10;
constexpr std::int32_t PADDLE_FACE_X = 24;              // whole px
constexpr std::int32_t PADDLE_START_Y = 128 * FIXED_ONE;
constexpr std::int32_t PADDLE_LENGTH = 56;              // whole px
constexpr std::int32_t FIELD_HEIGHT = 256;              // whole px

void hide_all_slots(Display* display) {
  if (display == nullptr) return;
  for (int slot = 0; slot < MAX_SPRITES; ++slot) {
    Sprite* sprite = sprite_at(display, slot);
    if (sprite != nullptr) sprite->visible = 0;
  }
}

}  // namespace

Stage* stage_create(Display* display) {
  // Value-initialised: every field and entry starts at 0, so a run is the same from
  // its very first tick whatever the allocator handed out.
  Stage* stage = new (std::nothrow) Stage{};
  if (stage == nullptr) return nullptr;
  stage->state = STAGE_STATE_START;
  stage->display = display;
  return stage;
}

void stage_destroy(Stage* stage) { delete stage; }

void stage_new_game(Stage* stage) {
  stage->paddle_motion = 0;
  stage->balls_in_stock = STOCK_PER_RUN;
  stage->paddle_x = PADDLE_FACE_X;
  stage->paddle_y = PADDLE_START_Y;
}

void stage_set_score(Stage* stage, std::int32_t points) { stage->score = points; }

std::int32_t stage_score(const Stage* stage) { return stage->score; }

void stage_load_picture(Stage* stage, const char* path) {
  if (stage->display == nullptr) return;
  display_load_image_converted(stage->display, IMAGE_PICTURE, path);
}

namespace {

// Everything stage_setup does after the blocks are filled.
void setup_after_layout(Stage* stage, const char* picture_path, std::int32_t launch_speed,
                        std::int32_t top_speed) {
  stage_load_picture(stage, picture_path);
  // The new picture replaced the one the old sprites borrowed: nothing may stay on show.
  hide_all_slots(stage->display);

  for (Ball& ball : stage->balls) ball.active = 0;
  stage->balls_in_play = 0;

  stage->launch_speed = launch_speed;
  stage->top_speed = top_speed;
  stage->paddle_length = PADDLE_LENGTH;

  // The paddle carries over from the last stage; keep it inside the field.
  const std::int32_t half = stage->paddle_length >> 1;
  if (stage->paddle_y < half * FIXED_ONE) stage->paddle_y = half * FIXED_ONE;
  if (stage->paddle_y > (FIELD_HEIGHT - half) * FIXED_ONE) {
    stage->paddle_y = (FIELD_HEIGHT - half) * FIXED_ONE;
  }

  for (ScoreItem& item : stage->items) item.active = 0;
}

void begin_setup(Stage* stage, std::int32_t stage_number) {
  stage->stage_number = stage_number;
  stage->music_started = 0;
  stage->state = STAGE_STATE_START;
}

}  // namespace

void stage_setup(Stage* stage, const char* layout_path, const char* picture_path,
                 std::int32_t launch_speed, std::int32_t top_speed, std::int32_t stage_number) {
  begin_setup(stage, stage_number);
  stage_load_layout(stage, layout_path);
  setup_after_layout(stage, picture_path, launch_speed, top_speed);
}

void stage_setup_layout(Stage* stage, const StageLayout& layout, const char* picture_path,
                        std::int32_t launch_speed, std::int32_t top_speed, std::int32_t stage_number) {
  begin_setup(stage, stage_number);
  stage_fill_layout(stage, layout);
  setup_after_layout(stage, picture_path, launch_speed, top_speed);
}
