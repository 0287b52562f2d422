// The game flow state machine: title, the ten stages of a run, ending, hi-score entry.
#include "flow/gameflow.h"

#include "flow/screens.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "fixed/wait_counter.h"
#include "input/input.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"

#include <new>

namespace {

constexpr const char* TITLE_PATH = "data/title01.png";

constexpr int TITLE_LEAVE_STEP = 4;     // the prompt blinks four times as fast
constexpr int TITLE_LEAVE_END = 240;    // the start delay ends once counter passes this
constexpr int ENDING_LAST_TICK = 999;   // the ending is drawn with counter 0..999

void new_run(GameFlow* flow) {
  stage_destroy(flow->stage);
  flow->stage = stage_create(flow->display);
  if (flow->stage == nullptr) {
    // No memory for the run: back to the title; the next start press tries again.
    flow->state = FLOW_LOAD_TITLE;
    return;
  }
  stage_new_game(flow->stage);
  flow->stage_number = flow->set != nullptr ? flow->set->stages[0].number : 1;
  flow->set_index = 0;
  flow->score = 0;
  flow->state = FLOW_STAGE_SETUP;
}

void stage_setup_current(GameFlow* flow) {
  const int row = flow->stage_number - 1;
  if (flow->set != nullptr) {
    stage_setup_layout(flow->stage, flow->set->stages[flow->set_index].layout,
                       flow->stage_pictures[row].data(), STAGE_TABLE.launch_speed[row],
                       STAGE_TABLE.top_speed[row], flow->stage_number);
  } else {
    stage_setup(flow->stage, STAGE_TABLE.layout_file[row], flow->stage_pictures[row].data(),
                STAGE_TABLE.launch_speed[row], STAGE_TABLE.top_speed[row], flow->stage_number);
  }
  stage_set_score(flow->stage, flow->score);
  flow->state = FLOW_STAGE_PLAY;
}

void stage_play(GameFlow* flow) {
  const std::int32_t result = stage_tick(flow->stage);
  if (result == STAGE_RESULT_CLEARED) {
    flow->score = stage_score(flow->stage);
    if (flow->set != nullptr) {
      flow->set_index += 1;
      if (flow->set_index >= flow->set->count) {
        flow->state = FLOW_ENDING_START;
      } else {
        flow->stage_number = flow->set->stages[flow->set_index].number;
        flow->state = FLOW_STAGE_SETUP;
      }
    } else if (flow->stage_number >= STAGE_COUNT) {
      flow->state = FLOW_ENDING_START;
    } else {
      flow->stage_number += 1;
      flow->state = FLOW_STAGE_SETUP;
    }
  } else if (result == STAGE_RESULT_FAILED) {
    flow->score = stage_score(flow->stage);
    flow->state = FLOW_HISCORE;
  }
}

void save_ranking(GameFlow* flow) {
  if (flow->set == nullptr) {
    hiscores_save(flow);
  } else {
    stage_set_ranking_save(flow->set->ranking_path, flow->hiscores);
  }
}

}  // namespace

GameFlow* gameflow_create(Display* display) {
  GameFlow* flow = new (std::nothrow) GameFlow{};
  if (flow == nullptr) return nullptr;
  flow->display = display;
  flow->state = FLOW_LOAD_SHEET;
  flow->stage = nullptr;
  flow->hiscore_saving = 1;
  stage_pictures_load(flow);
  hiscores_load(flow);
  return flow;
}

void gameflow_destroy(GameFlow* flow) {
  if (flow == nullptr) return;
  stage_destroy(flow->stage);
  delete flow;
}

int gameflow_tick(GameFlow* flow, int /*tick*/) {
  if (flow == nullptr) return 0;
  switch (flow->state) {
    case FLOW_LOAD_SHEET:
      display_load_image(flow->display, IMAGE_SHEET, SHEET_PATH);
      flow->state = FLOW_LOAD_TITLE;
      break;
    case FLOW_LOAD_TITLE:
      display_load_image_converted(flow->display, IMAGE_PICTURE, TITLE_PATH);
      flow->counter = 0;
      flow->state = FLOW_TITLE;
      if (flow->set != nullptr && flow->set->skip_title != 0 && flow->set_entered == 0) {
        flow->set_entered = 1;
        flow->state = FLOW_NEW_RUN;
      }
      break;
    case FLOW_TITLE:
      flow->counter = wait_counter_next(flow->counter, TITLE_PROMPT_PERIOD);
      title_screen_draw(flow);
      ranking_draw(flow);
      if ((input_pressed(0) & BTN_START_MASK) != 0) {
        effect_play(SE_RUN_START);
        flow->counter = 0;
        flow->state = FLOW_TITLE_LEAVE;
      }
      break;
    case FLOW_TITLE_LEAVE:
      flow->counter += TITLE_LEAVE_STEP;
      title_screen_draw(flow);
      ranking_draw(flow);
      if (flow->counter > TITLE_LEAVE_END) {
        hide_all_sprites(flow);
        flow->state = FLOW_NEW_RUN;
      }
      break;
    case FLOW_NEW_RUN:
      new_run(flow);
      break;
    case FLOW_STAGE_SETUP:
      stage_setup_current(flow);
      break;
    case FLOW_STAGE_PLAY:
      stage_play(flow);
      break;
    case FLOW_ENDING_START:
      display_load_image(flow->display, IMAGE_PICTURE, ENDING_PATH);
      flow->counter = 0;
      hide_all_sprites(flow);
      ending_screen_draw(flow);
      music_play_once(MUSIC_ENDING);
      flow->state = FLOW_ENDING;
      break;
    case FLOW_ENDING:
      ending_screen_draw(flow);
      flow->counter += 1;
      if (flow->counter > ENDING_LAST_TICK) {
        flow->counter = 0;
        flow->state = FLOW_HISCORE;
      }
      break;
    case FLOW_HISCORE:
      hiscore_insert(flow);
      if (flow->hiscore_saving != 0) save_ranking(flow);
      hide_all_sprites(flow);
      flow->state = FLOW_LOAD_TITLE;
      break;
    default:
      break;  // not a state: nothing happens
  }
  return 1;
}

void gameflow_use_set(GameFlow* flow, const StageSet* set) {
  if (flow == nullptr || set == nullptr || set->count < 1) return;
  flow->set = set;
  stage_set_ranking_load(set->ranking_path, &flow->hiscores);
}

int gameflow_score(const GameFlow* flow) {
  if (flow == nullptr) return 0;
  return flow->stage != nullptr ? stage_score(flow->stage) : flow->score;
}

int gameflow_paddle_y(const GameFlow* flow, std::int32_t* y) {
  if (flow == nullptr || flow->state != FLOW_STAGE_PLAY || flow->stage == nullptr) return 0;
  *y = stage_paddle_screen_y(flow->stage);
  return 1;
}

int gameflow_waits_for_press(const GameFlow* flow) {
  return flow != nullptr && flow->state == FLOW_STAGE_PLAY && stage_waits_for_press(flow->stage) ? 1 : 0;
}

void hide_all_sprites(GameFlow* flow) {
  if (flow == nullptr) return;
  display_hide_sprites(flow->display);
}

void hiscore_insert(GameFlow* flow) {
  if (flow == nullptr) return;
  auto& table = flow->hiscores;
  for (int i = 0; i < HISCORE_COUNT; ++i) {
    if (table[i] <= flow->score) {
      for (int j = HISCORE_COUNT - 1; j > i; --j) table[j] = table[j - 1];
      table[i] = flow->score;
      return;
    }
  }
}
