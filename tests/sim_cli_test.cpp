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
  EXPECT_NE(usage.err.find("usage: zelq-block-sim --data DIR --input FILE"), std::string::npos);
}

}  // namespace
