// Whole runs of the simulator binary: exact replays, a scripted start into stage 1,
// screenshots of the drawn frame, and the bot and a lost run on the shipped data.
#include "fixed/fixed.h"
#include "flow/gameflow.h"
#include "sim_run_support.h"
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t SHEET_RGB = 0xc03020;  // the small game's whole sprite sheet
constexpr std::uint32_t CLEAR_RGB = 0x000040;  // CLEAR_PIXEL on a 32-bit RGB screen

// A game folder made here: one layout, a hi-score table, no pictures or sounds, and
// on request a plain one-colour sprite sheet (a BMP under the sheet's name; the image
// loader goes by content). Play does not depend on the shipped content.
void make_small_game(const fs::path& dir, const std::string& layout, bool with_sheet = false) {
  fs::create_directories(dir / "data");
  write_file((dir / "data" / "block_01.dat").string(), layout);
  write_file((dir / "data" / "hiscore.dat").string(), "500\n400\n300\n200\n100\n");
  if (!with_sheet) return;
  SDL_Surface* sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 512, 32, 0xff0000, 0xff00, 0xff, 0);
  ASSERT_NE(sheet, nullptr);
  SDL_FillRect(sheet, nullptr, SHEET_RGB);
  ASSERT_EQ(SDL_SaveBMP(sheet, (dir / "data" / "parts00.png").string().c_str()), 0);
  SDL_FreeSurface(sheet);
}

std::string script_of(const std::vector<std::pair<int, std::uint32_t>>& steps) {
  std::string text = "# made by the test\n";
  for (const auto& [count, mask] : steps) {
    text += std::to_string(count) + " " + std::to_string(mask) + "\n";
  }
  return text;
}

std::vector<std::string> sounds_of(const Json& line) {
  std::vector<std::string> out;
  for (const Json& s : line["sounds"].items) out.push_back(s.text);
  return out;
}

// Title at tick 2, start pressed on tick 10, paddle up (fast) until it stops at the top,
// a launch with z on tick 96, then the paddle down at normal speed.
const std::vector<std::pair<int, std::uint32_t>> START_AND_LAUNCH = {
    {9, 0}, {1, 0x10}, {85, 0x41}, {1, 0x51}, {30, 0x2}, {40, 0}};

TEST(SimRun, ScriptedRunFromTitleIntoStageOne) {
  TempWorkDir dir;
  make_small_game(dir.path(), "00000001\n");  // one block, far from the ball's way
  write_file("in.txt", script_of(START_AND_LAUNCH));
  const SimResult r = run_sim({"--data", ".", "--input", "in.txt", "--trace", "trace.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> t = read_trace("trace.jsonl");
  ASSERT_EQ(t.size(), 166u);
  for (std::size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i]["t"].i(), static_cast<long long>(i + 1));

  // Sheet, title picture, then the title counting from 0.
  EXPECT_EQ(t[0]["flow"].i(), FLOW_LOAD_TITLE);
  EXPECT_EQ(t[1]["flow"].i(), FLOW_TITLE);
  EXPECT_EQ(t[8]["counter"].i(), 7);
  EXPECT_EQ(t[0]["hiscores"][4].i(), 100);
  // The press: effect 6 and the start delay of 61 ticks, counting by 4 to 244.
  EXPECT_EQ(t[9]["pressed"].i(), 0x10);
  EXPECT_EQ(t[9]["flow"].i(), FLOW_TITLE_LEAVE);
  EXPECT_EQ(sounds_of(t[9]), std::vector<std::string>{"effect 6"});
  for (int i = 9; i <= 69; ++i) EXPECT_EQ(t[i]["flow"].i(), FLOW_TITLE_LEAVE) << "tick " << i + 1;
  EXPECT_EQ(t[69]["counter"].i(), 240);
  EXPECT_EQ(t[70]["flow"].i(), FLOW_NEW_RUN);
  EXPECT_EQ(t[70]["counter"].i(), 244);
  EXPECT_TRUE(t[70]["stage"].is_null());
  // One tick each to make the run's Stage and set up stage 1, one tick of stage start.
  EXPECT_EQ(t[71]["flow"].i(), FLOW_STAGE_SETUP);
  EXPECT_EQ(t[71]["stage"]["balls_in_stock"].i(), 10);
  const Json& setup = t[72]["stage"];
  EXPECT_EQ(t[72]["flow"].i(), FLOW_STAGE_PLAY);
  EXPECT_EQ(setup["state"].i(), STAGE_STATE_START);
  EXPECT_EQ(setup["stage_number"].i(), 1);
  EXPECT_EQ(setup["launch_speed"].i(), 2048);
  EXPECT_EQ(setup["top_speed"].i(), 4096);
  EXPECT_EQ(setup["block_count"].i(), 1);
  EXPECT_EQ(setup["blocks"].text, "1");
  EXPECT_EQ(t[73]["stage"]["state"].i(), STAGE_STATE_PLAY);
  EXPECT_EQ(t[73]["stage"]["state_ticks"].i(), 0);

  // Playing from tick 75: the paddle climbs 6 px a tick until it stops at 28 px.
  for (int tick = 75; tick <= 95; ++tick) {
    const Json& s = t[tick - 1]["stage"];
    EXPECT_EQ(s["state_ticks"].i(), tick - 74);
    EXPECT_EQ(s["paddle_y"].i(), std::max(28672, 131072 - 6144 * (tick - 74))) << "tick " << tick;
    EXPECT_EQ(s["paddle_motion"].i(), 1);
    EXPECT_TRUE(s["balls"].items.empty());
  }
  // The launch on tick 96: ball 0 of kind 1 from (30720, paddle_y), already moved once,
  // stage music 1 started.
  const Json& launch = t[95];
  EXPECT_EQ(launch["pressed"].i(), 0x10);
  EXPECT_EQ(sounds_of(launch), std::vector<std::string>{"loop 1"});
  EXPECT_EQ(launch["stage"]["balls_in_stock"].i(), 9);
  EXPECT_EQ(launch["stage"]["balls_in_play"].i(), 1);
  EXPECT_EQ(launch["stage"]["music_started"].i(), 1);
  ASSERT_EQ(launch["stage"]["balls"].items.size(), 1u);
  const Json& ball = launch["stage"]["balls"][0];
  EXPECT_EQ(ball[0].i(), 0);
  EXPECT_EQ(ball[1].i(), 30720 + 1772);
  EXPECT_EQ(ball[2].i(), 28672 - 1024);
  EXPECT_EQ(ball[3].i(), 2048);
  EXPECT_EQ(ball[4].i(), 330);
  EXPECT_EQ(ball[5].i(), 1);
  // Then +1772, -1024 a tick, silent, until the top wall on the 23rd move (tick 118):
  // mirrored to 30 and stepped back down, with effect 3.
  for (int tick = 97; tick <= 117; ++tick) {
    const Json& b = t[tick - 1]["stage"]["balls"][0];
    EXPECT_EQ(b[1].i(), 30720 + 1772 * (tick - 95)) << "tick " << tick;
    EXPECT_EQ(b[2].i(), 28672 - 1024 * (tick - 95)) << "tick " << tick;
    EXPECT_TRUE(sounds_of(t[tick - 1]).empty()) << "tick " << tick;
  }
  const Json& wall = t[117];
  EXPECT_EQ(sounds_of(wall), std::vector<std::string>{"effect 3"});
  EXPECT_EQ(wall["stage"]["balls"][0][1].i(), 30720 + 1772 * 23);
  EXPECT_EQ(wall["stage"]["balls"][0][2].i(), 28672 - 1024 * 23 + floor_fixed(SIN_TABLE[30] * 2048));
  EXPECT_EQ(wall["stage"]["balls"][0][4].i(), 30);
  // The paddle goes down 3 px a tick after the launch.
  EXPECT_EQ(t[96]["stage"]["paddle_y"].i(), 28672 + 3072);
  EXPECT_EQ(t[96]["stage"]["paddle_motion"].i(), 2);
  EXPECT_EQ(t[125]["stage"]["paddle_y"].i(), 28672 + 3072 * 30);
  EXPECT_EQ(t[126]["stage"]["paddle_motion"].i(), 0);
}

TEST(SimRun, ReplaysAreByteIdentical) {
  TempWorkDir dir;
  make_small_game(dir.path(), "12345678\n9\n\n11111111\n2222\n");
  std::vector<std::pair<int, std::uint32_t>> steps = {{9, 0}, {1, 0x80}, {80, 0}};
  for (int i = 0; i < 60; ++i) {  // launches, paddle sweeps, joystick buttons
    steps.push_back({1, 0x8});
    steps.push_back({20, i % 2 != 0 ? 0x1u : 0x102u});
    steps.push_back({15, 0x241});
  }
  write_file("in.txt", script_of(steps));
  fs::copy("data", "data0", fs::copy_options::recursive);
  std::string traces[2];
  for (std::string& trace : traces) {
    fs::remove_all("data");
    fs::copy("data0", "data", fs::copy_options::recursive);
    const SimResult r =
        run_sim({"--data", ".", "--input", "in.txt", "--sprites", "--trace", "t.jsonl"});
    ASSERT_EQ(r.status, 0) << r.err;
    trace = read_file("t.jsonl");
  }
  EXPECT_GT(std::count(traces[0].begin(), traces[0].end(), '\n'), 2000);
  EXPECT_NE(traces[0].find("\"effect 4\""), std::string::npos) << "no block was hit";
  EXPECT_TRUE(traces[0] == traces[1]) << "two runs of one script differ";
}

TEST(SimRun, ShotSavesTheFrameDrawnAfterItsTick) {
  TempWorkDir dir;
  make_small_game(dir.path(), "1\n", true);
  write_file("in.txt", script_of(START_AND_LAUNCH));
  fs::create_directories("shots");
  const SimResult r = run_sim({"--data", ".", "--input", "in.txt", "--sprites", "--trace",
                               "t.jsonl", "--shot", "100:shots/a.bmp", "--shot", "100:b.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json line = read_trace("t.jsonl")[99];
  SDL_Surface* shot = SDL_LoadBMP("shots/a.bmp");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 480);
  EXPECT_EQ(shot->h, 272);
  EXPECT_EQ(read_file("shots/a.bmp"), read_file("b.bmp"));
  SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 32, 0xff0000, 0xff00, 0xff, 0);
  ASSERT_NE(rgb, nullptr);
  SDL_BlitSurface(shot, nullptr, rgb, nullptr);
  const auto pixel = [&](int x, int y) {
    return static_cast<const Uint32*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xffffff;
  };
  // Every sprite is drawn from the one-colour sheet: each sprite's pixels show it, and
  // the rest of the screen is the clear colour.
  std::vector<bool> covered(480 * 272, false);
  int sprites = 0;
  for (const Json& sp : line["sprites"].items) {
    if (sp[1].i() != 0 || sp[8].number != 0.0) continue;  // sheet sprites on the plain path
    ++sprites;
    for (int y = std::max(0LL, sp[3].i()); y < std::min(272LL, sp[3].i() + sp[5].i()); ++y) {
      for (int x = std::max(0LL, sp[2].i()); x < std::min(480LL, sp[2].i() + sp[4].i()); ++x) {
        covered[y * 480 + x] = true;
      }
    }
  }
  EXPECT_GT(sprites, 5);
  int wrong = 0;
  for (int y = 0; y < 272; ++y) {
    for (int x = 0; x < 480; ++x) {
      const bool any_sprite_here = covered[y * 480 + x];
      if (any_sprite_here && pixel(x, y) != SHEET_RGB) ++wrong;
      if (!any_sprite_here && pixel(x, y) != CLEAR_RGB && pixel(x, y) != SHEET_RGB) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixel(100, 2), SHEET_RGB);   // the top border
  EXPECT_EQ(pixel(240, 200), CLEAR_RGB);  // open field, no picture loaded
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(shot);
}

class SimShipped : public ::testing::Test {
 protected:
  void SetUp() override {
    shipped_ = shipped_game_dir();
    if (shipped_.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
    copy_shipped_game(shipped_, dir_.path());
  }
  std::string shipped_;
  TempWorkDir dir_;
};

// Lines of a long trace that show the flow in one state, parsed; the rest is skipped.
std::vector<Json> trace_lines_in_flow(const std::string& path, int flow) {
  std::vector<Json> out;
  const std::string text = read_file(path);
  const std::string tag = "\"flow\": " + std::to_string(flow) + ",";
  for (std::size_t pos = text.find(tag); pos != std::string::npos; pos = text.find(tag, pos + 1)) {
    const std::size_t begin = text.rfind('\n', pos) == std::string::npos ? 0 : text.rfind('\n', pos) + 1;
    const std::size_t end = text.find('\n', pos);
    out.push_back(parse_json(text.substr(begin, end - begin)));
  }
  return out;
}

TEST_F(SimShipped, BotClearsStageOneAndCarriesScoreAndStock) {
  write_file("empty.txt", "");
  const SimResult r = run_sim({"--data", ".", "--input", "empty.txt", "--bot", "--ticks", "8000",
                               "--trace", "t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> setups = trace_lines_in_flow("t.jsonl", FLOW_STAGE_SETUP);
  // The first setup line is stage 1's; the second follows the clear of stage 1.
  ASSERT_GE(setups.size(), 2u) << "the bot did not clear stage 1 in 8000 ticks";
  const Json& cleared = setups[1];
  EXPECT_EQ(cleared["stage_number"].i(), 2);
  EXPECT_EQ(cleared["stage"]["result"].i(), STAGE_RESULT_CLEARED);
  EXPECT_EQ(cleared["stage"]["blocks_left"].i(), 0);
  EXPECT_GT(cleared["score"].i(), 0);
  EXPECT_EQ(cleared["score"].i(), cleared["stage"]["score"].i());
  const Json next = read_trace("t.jsonl")[cleared["t"].i()];  // the tick after
  const Json& s2 = next["stage"];
  EXPECT_EQ(next["flow"].i(), FLOW_STAGE_PLAY);
  EXPECT_EQ(s2["stage_number"].i(), 2);
  EXPECT_EQ(s2["state"].i(), STAGE_STATE_START);
  EXPECT_EQ(s2["score"].i(), cleared["score"].i());
  EXPECT_EQ(s2["balls_in_stock"].i(), cleared["stage"]["balls_in_stock"].i());
  EXPECT_GT(s2["balls_in_stock"].i(), 0);
  EXPECT_EQ(s2["balls_in_play"].i(), 0);
  EXPECT_EQ(s2["launch_speed"].i(), 2048);
  EXPECT_EQ(s2["top_speed"].i(), 4500);
  EXPECT_GT(s2["block_count"].i(), 0);
  EXPECT_EQ(s2["blocks_left"].i(), s2["block_count"].i());
}

TEST_F(SimShipped, LostRunEntersItsScoreInTheHiscoreFile) {
  write_file("data/hiscore.dat", "1000000\n100000\n5\n-1\n-2\n");
  // Start, then keep the paddle at the top with the fast button held and launch with
  // Right every other tick; most balls come back below the paddle and are lost. At the
  // end, one press of V leaves the game-over screen.
  std::vector<std::pair<int, std::uint32_t>> steps = {{9, 0}, {1, 0x10}, {80, 0x41}};
  for (int i = 0; i < 2000; ++i) {  // all lost by tick 1849 with the shipped stage 1
    steps.push_back({1, 0x49});
    steps.push_back({1, 0x41});
  }
  steps.push_back({1, 0});
  steps.push_back({1, 0x80});
  steps.push_back({10, 0});
  write_file("in.txt", script_of(steps));
  const SimResult r = run_sim({"--data", ".", "--input", "in.txt", "--trace", "t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> saves = trace_lines_in_flow("t.jsonl", FLOW_HISCORE);
  ASSERT_EQ(saves.size(), 1u) << "the script no longer loses every ball of the shipped stage 1";
  const long long score = saves[0]["score"].i();
  EXPECT_GT(score, 5) << "the run broke no block";
  EXPECT_LT(score, 100000);
  EXPECT_EQ(saves[0]["stage"]["balls_in_stock"].i(), 0);
  EXPECT_EQ(saves[0]["stage"]["result"].i(), STAGE_RESULT_FAILED);
  EXPECT_EQ(read_file("data/hiscore.dat"),
            "1000000\n100000\n" + std::to_string(score) + "\n5\n-1\n");
}

}  // namespace
