// The simulator's trace line: field names, order and raw values.
#include "sim_json.h"
#include "sim_trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the text that sim_trace_append adds for one tick, built from a TraceTick that points at
// the flow, the sound requests and the display. The first test compares a whole line for a tick
// without flow or display. The second fills a flow, a stage and a few sprites by hand, then checks
// key order and values through the JSON parser and the exact spelling of the lists by searching
// the raw line.
TEST(SimTrace, LineWithoutFlowHasNulls) {
  std::string line;
  // The null flow turns its fields into null, while the null display leaves the "sprites" key out
  // altogether. The key masks come out in decimal: 0x10 is 16.
  sim_trace_append(&line, TraceTick{1, 0x10, 0x10, nullptr, nullptr, 0, nullptr});
  EXPECT_EQ(line,
            "{\"t\": 1, \"held\": 16, \"pressed\": 16, \"flow\": null, \"counter\": null, "
            "\"stage_number\": null, \"score\": null, \"hiscores\": null, \"stage\": null, "
            "\"sounds\": []}\n");
}

// Entries are placed at scattered indexes, such as balls 1 and 4, so a list that counted its own
// entries instead of giving the table index would fail.
TEST(SimTrace, StageBallsItemsBlocksSoundsAndSprites) {
  auto flow = std::make_unique<GameFlow>();
  auto stage = std::make_unique<Stage>();
  flow->state = FLOW_STAGE_PLAY;
  flow->counter = 7;
  flow->stage_number = 3;
  flow->score = 120;
  flow->hiscores = {500, 400, 300, -2, 0};
  // The flow only borrows the stage; the unique_ptr above stays the owner.
  flow->stage = stage.get();
  Stage& s = *stage;
  s.state = STAGE_STATE_PLAY;
  s.state_ticks = 12;
  // Differs from the flow's 120 so that the stage's score cannot be mistaken for the flow's.
  s.score = 130;
  s.balls_in_stock = 8;
  s.balls_in_play = 2;
  s.block_count = 4;
  s.blocks_left = 2;
  s.blocks[0].active = 1;
  s.blocks[2].active = 1;
  s.blocks[5].active = 1;  // beyond block_count: not shown
  s.paddle_y = 131072;
  s.paddle_motion = 2;
  s.music_started = 1;
  s.launch_speed = 2700;
  s.top_speed = 4500;
  s.stage_number = 3;
  s.balls[1] = Ball{1, 6, 6, 30720, -5, 2048, 330, 1};
  s.balls[4] = Ball{1, 6, 6, 400000, 100000, 2148, 30, 11};
  s.items[127] = ScoreItem{1, 1024, 2048, 16, 6000, 359, 10};

  Display display{};
  std::vector<std::unique_ptr<Sprite>> sprites;
  // Each slot gets a sprite of its own, so the display has no null entry when the trace goes
  // through the slots.
  for (int i = 0; i < MAX_SPRITES; ++i) {
    sprites.push_back(std::make_unique<Sprite>());
    display.sprites[i] = sprites.back().get();
  }
  *display.sprites[896] = Sprite{0, 1, 0, 108, 24, 56, 472, 32, 1.0f, 1.0f, 0.0f, 255, nullptr};
  *display.sprites[881] = Sprite{0, 1, 84, 42, 32, 32, 448, 128, 1.0f, 1.0f, 30.5f, 255, nullptr};
  *display.sprites[900] = Sprite{0, 2, 0, 0, 472, 8, 32, 496, 1.0f, 1.0f, 0.0f, 255, nullptr};

  const SoundRequest sounds[] = {{SOUND_REQ_EFFECT, 4}, {SOUND_REQ_LOOP, 3}, {SOUND_REQ_ONCE, 11},
                                 {SOUND_REQ_STOP, 0}};
  std::string line;
  sim_trace_append(&line, TraceTick{42, 0x42, 0x2, flow.get(), sounds, 4, &display});
  ASSERT_EQ(line.back(), '\n');
  bool ok = false;
  const Json j = parse_json(line, &ok);
  ASSERT_TRUE(ok) << line;
  EXPECT_EQ(j.keys(), (std::vector<std::string>{"t", "held", "pressed", "flow", "counter",
                                                "stage_number", "score", "hiscores", "stage",
                                                "sounds", "sprites"}));
  EXPECT_EQ(j["t"].i(), 42);
  EXPECT_EQ(j["held"].i(), 0x42);
  EXPECT_EQ(j["pressed"].i(), 2);
  // The plain 6 pins the raw value of FLOW_STAGE_PLAY: renumbering the states would change the
  // trace format and fails here.
  EXPECT_EQ(j["flow"].i(), 6);
  EXPECT_EQ(j["counter"].i(), 7);
  EXPECT_EQ(j["hiscores"][3].i(), -2);
  const Json& st = j["stage"];
  EXPECT_EQ(st.keys(), (std::vector<std::string>{
                           "state", "state_ticks", "result", "score", "balls_in_stock",
                           "balls_in_play", "blocks_left", "block_count", "paddle_y",
                           "paddle_motion", "music_started", "launch_speed", "top_speed",
                           "stage_number", "balls", "items", "blocks"}));
  EXPECT_EQ(st["score"].i(), 130);
  EXPECT_EQ(st["paddle_y"].i(), 131072);
  ASSERT_EQ(st["balls"].items.size(), 2u);
  // Each entry starts with the table index, then leaves out the active flag and the two half
  // sizes: ball 1 gives 1 and then 30720, -5, 2048, 330, 1. Searching the raw line also pins the
  // spacing, which the parser would hide.
  EXPECT_NE(line.find("\"balls\": [[1, 30720, -5, 2048, 330, 1], [4, 400000, 100000, 2148, 30, 11]]"),
            std::string::npos);
  EXPECT_NE(line.find("\"items\": [[127, 1024, 2048, 16, 6000, 359, 10]]"), std::string::npos);
  // One character for each block below block_count, which is 4: blocks 0 and 2 are active, 1 and 3
  // are not.
  EXPECT_EQ(st["blocks"].text, "1010");
  // A stop request carries a number too, but only the word is written.
  EXPECT_NE(line.find("\"sounds\": [\"effect 4\", \"loop 3\", \"once 11\", \"stop\"]"),
            std::string::npos);
  // Sprites come in slot order, 881 before 896, although they were filled the other way round. The
  // closing brackets prove that slot 900 is left out: its second field is 2, where the two listed
  // sprites have 1.
  EXPECT_NE(line.find("\"sprites\": [[881, 0, 84, 42, 32, 32, 448, 128, 30.5], "
                      "[896, 0, 0, 108, 24, 56, 472, 32, 0]]"),
            std::string::npos)
      << line;
}

}  // namespace
