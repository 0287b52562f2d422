/*
 * Checks the stage table and the loaders and saver that keep stage picture paths and hi-scores in
 * small text files. Most cases write exact bytes to a file under data/, run one load or save on a
 * local GameFlow, then compare its fields, the printed text or the bytes on disk. Fields are often
 * filled with stale values first, so a loader that merely left them alone would fail.
 */
#include "flow/stage_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each entry is read as a C string up to its first NUL, so bytes left behind a terminator do not
// show in the comparison.
std::vector<std::string> pictures_of(const GameFlow& flow) {
  std::vector<std::string> out;
  for (const auto& entry : flow.stage_pictures) out.emplace_back(entry.data());
  return out;
}

// Fills up with empty strings to one path per stage: three paths become three plus empty ones. A
// list longer than STAGE_COUNT would be cut without a word.
std::vector<std::string> padded(std::vector<std::string> paths) {
  paths.resize(STAGE_COUNT);
  return paths;
}

}  // namespace

TEST(StageTableRows, MatchTheTenStages) {
  constexpr std::int32_t launch[] = {2048, 2048, 2700, 2700, 3400, 3400, 4100, 4100, 4400, 4700};
  constexpr std::int32_t top[] = {4096, 4500, 4500, 5000, 5000, 6000, 6000, 6500, 6500, 7000};
  for (int i = 0; i < STAGE_COUNT; ++i) {
    char name[32];
    // File names count from 1 while the table counts from 0, so index 0 expects data/block_01.dat.
    std::snprintf(name, sizeof name, "data/block_%02d.dat", i + 1);
    EXPECT_STREQ(STAGE_TABLE.layout_file[i], name);
    EXPECT_EQ(STAGE_TABLE.launch_speed[i], launch[i]) << i;
    EXPECT_EQ(STAGE_TABLE.top_speed[i], top[i]) << i;
  }
}

TEST(StagePictureList, ReadsOnePathPerStage) {
  std::string long_line;
  // The running alphabet makes a cut in the wrong place visible, which one repeated letter would
  // hide.
  for (int i = 0; i < 300; ++i) long_line += static_cast<char>('a' + i % 26);
  std::string twelve;
  std::vector<std::string> first_ten;
  for (int i = 1; i <= 12; ++i) {
    twelve += "pic" + std::to_string(i) + ".png\n";
    if (i <= 10) first_ten.push_back("pic" + std::to_string(i) + ".png");
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> paths;
  };
  // An overlong line spills into the next stage: 300 characters give 254 for the first path and 46
  // for the second, which pushes next.png to the third. With twelve lines the last two are
  // dropped.
  const Case cases[] = {
      {"three LF lines", "a.png\nb b.png\nc.png\n", padded({"a.png", "b b.png", "c.png"})},
      {"CRLF line ends", "a.png\r\nb b.png\r\nc.png\r\n", padded({"a.png", "b b.png", "c.png"})},
      {"last line without LF", "a.png\nb.png", padded({"a.png", "b.png"})},
      {"cut at BEL and CR", "a.png\aX\nb.png\rY\n", padded({"a.png", "b.png"})},
      {"twelve lines", twelve, first_ten},
      {"300-character line", long_line + "\nnext.png\n",
       padded({long_line.substr(0, 254), long_line.substr(254), "next.png"})},
      {"empty file", "", padded({})},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    write_file("data/stagepic.dat", c.bytes);
    GameFlow flow{};
    flow.stage_pictures[9][0] = 'x';  // stale content must go
    testing::internal::CaptureStdout();
    stage_pictures_load(&flow);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(pictures_of(flow), c.paths) << c.name;
  }
}

TEST(StagePictureList, MissingFileSaysSoAndLeavesEveryPathEmpty) {
  TempWorkDir dir;
  GameFlow flow{};
  flow.stage_pictures[0][0] = 'x';
  testing::internal::CaptureStdout();
  stage_pictures_load(&flow);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File not found - stagepic.dat\n");
  EXPECT_EQ(pictures_of(flow), padded({}));
}

TEST(HiscoreFile, ReadsFiveNumbersUpToTheFirstThatIsNot) {
  struct Case {
    const char* name;
    const char* bytes;
    Hiscores expected;
  };
  // Reading stops for good at the first thing that is no number, so "10, -, -5" keeps only the 10,
  // while "12abc" still yields 12. A number beyond int is clamped and reading goes on, which is
  // why the 1 after four clamped values arrives.
  const Case cases[] = {
      {"five lines", "500\n400\n300\n200\n100\n", {500, 400, 300, 200, 100}},
      {"one line, spaces", "100 90 80 70 60", {100, 90, 80, 70, 60}},
      {"two numbers", "500\n400\n", {500, 400, 0, 0, 0}},
      {"CRLF, tabs, signs", "\t-7\r\n+8\r\n\r\n 9", {-7, 8, 9, 0, 0}},
      {"a lone minus stops", "10\n-\n-5\n", {10, 0, 0, 0, 0}},
      {"text after a number stops", "12abc\n5\n", {12, 0, 0, 0, 0}},
      {"empty", "", {0, 0, 0, 0, 0}},
      {"int limits", "2147483647\n-2147483648\n", {INT_MAX, INT_MIN, 0, 0, 0}},
      {"beyond int clamps",
       "2147483648\n-2147483649\n99999999999999999999999999\n-99999999999999999999999\n1\n",
       {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 1}},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    write_file("data/hiscore.dat", c.bytes);
    GameFlow flow{};
    // Ones, not zeros, so the zeros expected after a short file must come from the load.
    flow.hiscores = {1, 1, 1, 1, 1};
    testing::internal::CaptureStdout();
    hiscores_load(&flow);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(flow.hiscores, c.expected) << c.name;
  }
}

TEST(HiscoreFile, MissingFileGivesZerosAndTheFirstSaveCreatesIt) {
  TempWorkDir dir;
  GameFlow flow{};
  flow.hiscores = {5, 4, 3, 2, 1};
  testing::internal::CaptureStdout();
  hiscores_load(&flow);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File can't open - hiscore.dat\n");
  EXPECT_EQ(flow.hiscores, (Hiscores{0, 0, 0, 0, 0}));

  flow.hiscores = {500, 400, 0, 0, 0};
  testing::internal::CaptureStdout();
  hiscores_save(&flow);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(read_file("data/hiscore.dat"), "500\n400\n0\n0\n0\n");  // 14 bytes
  // A default-constructed directory_iterator is the end marker, so the distance is the number of
  // entries in data.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), std::filesystem::directory_iterator()), 1)
      << "only the ranking, no temporary file";
}

TEST(HiscoreFile, SavedTableReadsBackExactly) {
  TempWorkDir dir;
  // Longer than the table saved over it, so a save that did not truncate would leave a tail
  // behind.
  write_file("data/hiscore.dat", "old content that is longer than the new table\n");
  GameFlow flow{};
  flow.hiscores = {INT_MAX, 7, 0, -1, INT_MIN};
  hiscores_save(&flow);
  EXPECT_EQ(read_file("data/hiscore.dat"), "2147483647\n7\n0\n-1\n-2147483648\n");
  // A second, zeroed flow, so the values compared can only have come through the file.
  GameFlow back{};
  hiscores_load(&back);
  EXPECT_EQ(back.hiscores, flow.hiscores);
}

