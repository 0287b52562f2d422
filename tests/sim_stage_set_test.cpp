// Stage sets and stage codes in the simulator, played as the game plays them: the bot
// clears a set to its ending, the set's ranking is its own, and bad sets or codes stop
// the program before it starts.
#include "flow/gameflow.h"
#include "sim_run_support.h"
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the simulator and the game as child processes in a scratch folder and judges them from
// outside: by exit status, error text, the trace file and the files left behind. The fixture
// copies the shipped data there before each test, and its run() adds the options shared by the
// simulator runs. XDG_DATA_HOME points below the scratch folder, so a ranking written to the
// player's own place would show up as a folder named xdg. Tests that expect a refusal look for
// part of the message as well as status 2.
class SimStageSet : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running, so no test meets a half-filled folder. The
  // empty input file is made last because run() names it on each simulator command line.
  void SetUp() override {
    const std::string shipped = shipped_game_dir();
    if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
    copy_shipped_game(shipped, dir_.path());
    write_file("empty.txt", "");
  }
  // The caller's options go after the shared ones. The paths are relative, so the child has to
  // start in the scratch folder.
  SimResult run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZELQ_SIM_BINARY, "--data", ".", "--input", "empty.txt"};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(all, {"XDG_DATA_HOME=" + (dir_.path() / "xdg").string()});
  }
  TempWorkDir dir_;
};

}  // namespace

// One block in the last cell of a line and two blocks around an empty line give the block counts 1
// and 2 expected below. notes.txt must not become a stage, or the list of played stages would
// differ from 3, 7.
TEST_F(SimStageSet, BotClearsATwoStageSetAndOnlyTheSetsRankingChanges) {
  fs::create_directories("sets/my set!");
  write_file("sets/my set!/block_03.dat", "00000001\n");
  write_file("sets/my set!/block_07.dat", "1\n\n2\n");
  write_file("sets/my set!/notes.txt", "not a layout\n");
  // Taken before the run, so the comparison at the end shows whether the run wrote to it.
  const std::string main_ranking = read_file("data/hiscore.dat");
  const SimResult r = run({"--stages", "sets/my set!", "--bot", "--ticks", "9000",
                           "--stop-after-ending", "--trace", "t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<Json> trace = read_trace("t.jsonl");
  std::vector<std::int64_t> played;  // stage numbers in the order their stages began
  bool ended = false;
  for (const Json& line : trace) {
    if (line["flow"].i() == FLOW_ENDING) ended = true;
    if (line["flow"].i() != FLOW_STAGE_PLAY || line["stage"]["state"].i() != STAGE_STATE_START) continue;
    // The start state can be traced more than once for a stage, so a repeat of the last number is
    // dropped.
    if (!played.empty() && played.back() == line["stage_number"].i()) continue;
    played.push_back(line["stage_number"].i());
    // Each stage has its number's speeds and its own layout.
    const Json& s = line["stage"];
    if (s["stage_number"].i() == 3) {
      EXPECT_EQ(s["launch_speed"].i(), 2700);
      EXPECT_EQ(s["block_count"].i(), 1);
    } else {
      EXPECT_EQ(s["launch_speed"].i(), 4100);
      EXPECT_EQ(s["top_speed"].i(), 6000);
      EXPECT_EQ(s["block_count"].i(), 2);
    }
  }
  EXPECT_EQ(played, (std::vector<std::int64_t>{3, 7}));
  // This must stop the test on failure: an ending seen means the trace has at least one line,
  // which back() below needs.
  ASSERT_TRUE(ended) << "the bot did not reach the ending";
  const std::int64_t score = trace.back()["score"].i();
  EXPECT_GT(score, 0);

  // Kept under --data, as the game keeps it under its own folder; the player's real
  // folder never sees a bot's score.
  const std::string ranking = (dir_.path() / "sets/my_set_/hiscore.dat").string();
  // The folder name "my set!" turns into "my_set_", with the space and the exclamation mark
  // replaced. The set had no ranking before, so the bot's score comes first and the other four
  // places are 0.
  EXPECT_EQ(read_file(ranking), std::to_string(score) + "\n0\n0\n0\n0\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "xdg")) << "the player's own data folder was written";
  EXPECT_EQ(read_file("data/hiscore.dat"), main_ranking) << "the main ranking was touched";
}

// The code's three lines hold 1, 2 and 3 blocks, which makes the 6 expected below. Twelve ticks
// are enough to be in play without any input.
TEST_F(SimStageSet, CodeGoesStraightIntoItsStageAsStageOne) {
  const SimResult r = run({"--play-code", "1.11.111", "--ticks", "12", "--trace", "t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json last = read_trace("t.jsonl").back();
  EXPECT_EQ(last["flow"].i(), FLOW_STAGE_PLAY);
  EXPECT_EQ(last["stage_number"].i(), 1);
  EXPECT_EQ(last["stage"]["block_count"].i(), 6);
  EXPECT_EQ(last["stage"]["launch_speed"].i(), 2048);
  EXPECT_FALSE(fs::exists(dir_.path() / "xdg")) << "a code keeps no ranking";
}

// block_11.dat has valid content but a number that is not taken as a stage, so its folder counts
// as empty, just like a folder that does not exist. Positions in the message count from 1: the x
// in "1.x" is at 3.
TEST_F(SimStageSet, BadSetsAndCodesStopWithOneLineAndStatusTwo) {
  fs::create_directories("nothing here");
  write_file("nothing here/block_11.dat", "1\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--stages", "nothing here"}, "holds no stage layout"},
      {{"--stages", "no such folder"}, "holds no stage layout"},
      {{"--play-code", "1.x"}, "'x' at position 3"},
      {{"--play-code", "123456789"}, "more than 8 cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const SimResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // One line end means the reason is the whole output, with no usage text or second message
    // after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// This starts the real game program, so a bad option that got through would leave it running
// instead of returning a status. In the last case the folder is empty too, yet the message must be
// about giving both options at once.
TEST_F(SimStageSet, TheGameRefusesBadSetsAndCodesBeforeItOpensAWindow) {
  fs::create_directories("empty set");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--stages", "empty set"}, "empty set holds no stage layout"},
      {{"--play-code", "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1"}, "more than 24 lines"},
      {{"--stages", "empty set", "--play-code", "1"}, "one at a time"},
  };
  for (const Case& c : cases) {
    // The message part names the case here because two cases share "empty set" as their second
    // argument.
    SCOPED_TRACE(c.says);
    std::vector<std::string> argv = {ZELQ_GAME_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramResult r = run_program(argv, {"XDG_DATA_HOME=" + (dir_.path() / "xdg").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}
