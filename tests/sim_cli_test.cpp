// The simulator binary's refusals: bad command lines and scripts end with a clear
// message and status 2 before anything runs.
#include "sim_run_support.h"

#include <gtest/gtest.h>

namespace {

TEST(SimCli, BadCommandLinesAndScriptsExitWithStatusTwo) {
  TempWorkDir dir;
  write_file("good.txt", "3 0x10\n");
  write_file("bad.txt", "# ok\n3 0x10\n3 banana\n");
  const std::string d = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "--data DIR is required"},
      {{"--data", d, "--input", "good.txt", "--ticks"}, "--ticks needs a value"},
      {{"--data", d, "--input", "good.txt", "--jump"}, "unknown argument \"--jump\""},
      {{"--data", d, "--input", "bad.txt"}, "bad.txt:3: mask \"banana\""},
      {{"--data", d, "--input", "missing.txt"}, "cannot read input script missing.txt"},
      {{"--data", d + "/nowhere", "--input", "good.txt"}, "cannot enter data directory"},
      {{"--data", d, "--input", "good.txt", "--shot", "4:x.bmp"}, "--shot tick 4 is after the last tick, 3"},
  };
  for (const Case& c : cases) {
    const SimResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  const SimResult usage = run_sim({"--data", d});
  EXPECT_NE(usage.err.find("usage: zelq-block-sim --data DIR [--input FILE]"), std::string::npos);
  const SimResult help = run_sim({"--help"});
  EXPECT_NE(help.out.find("optional: without it no button is pressed"), std::string::npos) << help.out;
}

// Without --input no button is pressed: the same run as a script that holds nothing,
// and with --bot the bot has the pad from the first tick, as after an empty script.
TEST(SimCli, WithoutAScriptNoButtonIsPressed) {
  const std::string game = shipped_game_dir();
  if (game.empty()) GTEST_SKIP() << "the shipped content is missing";
  TempWorkDir dir;
  copy_shipped_game(game, dir.path());  // the runs write their ranking there
  write_file("idle.txt", "120 0\n");
  write_file("empty.txt", "# nothing\n");
  struct Case {
    std::vector<std::string> with_script, without;
  };
  const Case cases[] = {
      {{"--input", "idle.txt"}, {"--ticks", "120"}},
      {{"--input", "empty.txt", "--bot", "--ticks", "400"}, {"--bot", "--ticks", "400"}},
  };
  for (const Case& c : cases) {
    const std::string d = dir.path().string();
    std::vector<std::string> a = {"--data", d, "--trace", "a.jsonl"};
    std::vector<std::string> b = {"--data", d, "--trace", "b.jsonl"};
    a.insert(a.end(), c.with_script.begin(), c.with_script.end());
    b.insert(b.end(), c.without.begin(), c.without.end());
    // Each run starts from the shipped ranking, not from the one the other wrote.
    const std::string shipped_ranking = read_file("data/hiscore.dat");
    const SimResult ra = run_sim(a);
    write_file("data/hiscore.dat", shipped_ranking);
    const SimResult rb = run_sim(b);
    write_file("data/hiscore.dat", shipped_ranking);
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    const std::string want = read_file("a.jsonl");
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(read_file("b.jsonl"), want);
  }
}

}  // namespace
