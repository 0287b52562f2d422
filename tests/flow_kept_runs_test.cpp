// Kept runs beside a ranking: each entry of the ranking finds the run that replays to its
// score, a run pushed out of the ranking is removed, and a game killed at any moment of
// its save (or two games saving at once) leaves every entry a whole, right run or none.
#include "fixed/buttons.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "flow/run_header.h"
#include "flow/stage_table.h"
#include "input/input_script.h"
#include "platform/file_lock.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int REACHED_STAGE = 3;

// A run's taped ticks differ with its score, so a run mixed up with another's cannot
// pass for it.
void tape_run(RunTape* tape, int score) {
  run_tape_start(tape, 7);
  run_tape_add(tape, 0x10, 0x10);
  for (int i = 0; i < score % 50 + 1; ++i) run_tape_add(tape, 0x01, i == 0 ? 0x01 : 0);
}

// What the kept file of a run with score must hold, byte for byte.
std::string expected_text(int score) {
  RunTape tape{};
  tape_run(&tape, score);
  run_tape_add(&tape, 0, 0);  // the hi-score tick itself, nothing held
  return run_tape_text(&tape, run_header_format(run_header_for(nullptr, 7)), REACHED_STAGE, score);
}

// One run of the game's own ranking ends with score: the flow's hi-score row, as the
// game plays it (table entry, kept run, ranking file, prune).
void end_run(GameFlow* flow, int score) {
  tape_run(&flow->tape, score);
  flow->score = score;
  flow->stage_number = REACHED_STAGE;
  flow->state = FLOW_HISCORE;
  gameflow_tick(flow, 1);
}

Hiscores ranking_on_disk() {
  Hiscores table{};
  stage_set_ranking_load(HISCORE_PATH, &table);
  return table;
}

int run_files() {
  int count = 0;
  if (!std::filesystem::exists("data/runs")) return 0;
  for (const auto& entry : std::filesystem::directory_iterator("data/runs")) {
    count += entry.path().extension() == KEPT_RUN_SUFFIX;
  }
  return count;
}

// Every place's run, where there is one, is the whole run of that entry's score.
// Returns how many places have one.
int check_places(const Hiscores& table, const std::string& when) {
  int with_run = 0;
  for (const KeptRun& kept : kept_runs_list(HISCORE_PATH, table)) {
    EXPECT_EQ(kept.score, table[static_cast<std::size_t>(kept.place - 1)]) << when;
    if (kept.path.empty()) continue;
    ++with_run;
    EXPECT_EQ(read_file(kept.path), expected_text(kept.score)) << when << ", place " << kept.place;
    EXPECT_EQ(kept.stage_reached, REACHED_STAGE) << when;
  }
  return with_run;
}

TEST(KeptRuns, RunsEnterPlacesAndThosePushedOutAreRemoved) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
  GameFlow* flow = gameflow_create(nullptr);
  ASSERT_NE(flow, nullptr);
  struct Step {
    int score;
    Hiscores table;                       // the ranking afterwards
    std::array<bool, HISCORE_COUNT> run;  // which places then have a kept run
  };
  const Step steps[] = {
      {10, {50, 40, 30, 20, 10}, {false, false, false, false, true}},   // equal to the lowest: enters
      {60, {60, 50, 40, 30, 20}, {true, false, false, false, false}},   // place 1
      {45, {60, 50, 45, 40, 30}, {true, false, true, false, false}},    // place 3
      {35, {60, 50, 45, 40, 35}, {true, false, true, false, true}},     // place 5
      {70, {70, 60, 50, 45, 40}, {true, true, false, true, false}},     // 35 and its run pushed out
      {45, {70, 60, 50, 45, 45}, {true, true, false, true, true}},      // an equal score goes above
      {10, {70, 60, 50, 45, 45}, {true, true, false, true, true}},      // too low: nothing kept
      {80, {80, 70, 60, 50, 45}, {true, true, true, false, true}},      // one 45 and its run pushed out
  };
  for (const Step& step : steps) {
    const std::string when = "after a run of " + std::to_string(step.score);
    end_run(flow, step.score);
    ASSERT_EQ(ranking_on_disk(), step.table) << when;
    int expected_runs = 0;
    for (int place = 1; place <= HISCORE_COUNT; ++place) {
      const bool has = !kept_run_path(HISCORE_PATH, step.table, place).empty();
      EXPECT_EQ(has, step.run[static_cast<std::size_t>(place - 1)]) << when << ", place " << place;
      expected_runs += step.run[static_cast<std::size_t>(place - 1)];
    }
    EXPECT_EQ(check_places(step.table, when), expected_runs);
    EXPECT_EQ(run_files(), expected_runs) << when << ": a run no entry holds is still there";
  }
  gameflow_destroy(flow);
}

TEST(KeptRuns, AReplayedRunChangesNeitherRankingNorRuns) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
  GameFlow* flow = gameflow_create(nullptr);
  ASSERT_NE(flow, nullptr);
  flow->hiscore_saving = 0;  // as --replay sets it
  end_run(flow, 90);
  EXPECT_EQ(read_file(HISCORE_PATH), "50\n40\n30\n20\n10\n");
  EXPECT_FALSE(std::filesystem::exists("data/runs"));
  gameflow_destroy(flow);
}

// A button that goes down while the game is paused (the key or click that resumes it)
// reaches the ticks after the pause held but never pressed. The run stays kept where its
// replay can see what the game saw: the presses a replay works out from the kept masks
// are the game's, and so are the held bits the paddle reads. A paddle button (C, V, the
// right mouse button) whose press the game never saw cannot be taped so: not kept.
TEST(KeptRuns, ARunResumedByAButtonHeldOnIsKeptAsTheGameSawIt) {
  struct Tick {
    std::uint32_t held;
    std::uint32_t pressed;
  };
  struct Case {
    const char* name;
    std::vector<Tick> after;  // the ticks after the pause, as the game saw them
    bool kept;
  };
  const std::uint32_t up = BTN_UP;
  // Before the pause every case holds BTN_UP, pressed at the start press's tick.
  const Case cases[] = {
      {"resumed by Space, held on, let go, pressed again",
       {{up | BTN_1, 0}, {up | BTN_1, 0}, {up, 0}, {up | BTN_1, BTN_1}, {up, 0}}, true},
      {"resumed by a click after a focus loss", {{up | BTN_1, 0}, {up, 0}, {up, 0}}, true},
      {"resumed by X while Up is let go", {{BTN_2, 0}, {BTN_2, 0}, {0, 0}, {BTN_2, BTN_2}}, true},
      {"resumed by Space, then the mouse presses the same button", {{up | BTN_1, 0}, {up | BTN_1, BTN_1}, {up, 0}},
       true},
      {"resumed by P", {{up, 0}, {up | BTN_1, BTN_1}, {up, 0}}, true},
      {"resumed by C, the fast button", {{up | BTN_3, 0}, {up, 0}}, false},
      {"an arrow pressed during the pause", {{up | BTN_DOWN, 0}, {up, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    GameFlow* flow = gameflow_create(nullptr);
    ASSERT_NE(flow, nullptr);
    std::vector<Tick> live = {{BTN_1, BTN_1}, {up, up}, {up, 0}};  // the start press, then Up
    live.insert(live.end(), c.after.begin(), c.after.end());
    run_tape_start(&flow->tape, 0);
    for (const Tick& t : live) run_tape_add(&flow->tape, t.held, t.pressed);
    flow->score = 120;
    flow->stage_number = 1;
    flow->state = FLOW_HISCORE;
    gameflow_tick(flow, 1);  // the hi-score tick itself holds nothing
    live.push_back({0, 0});
    const std::string kept = kept_run_path(HISCORE_PATH, ranking_on_disk(), 1);
    EXPECT_EQ(!kept.empty(), c.kept);
    if (!kept.empty()) {
      const std::string text = read_file(kept);
      InputScript script;
      ScriptError error;
      ASSERT_TRUE(input_script_parse(text.data(), text.size(), &script, &error)) << error.message;
      ScriptCursor cursor;
      std::uint32_t mask = 0, prev = 0;
      for (int i = 0; i < 2; ++i) input_script_next(script, &cursor, &mask);  // the loading ticks
      for (std::size_t i = 0; i < live.size(); ++i) {
        ASSERT_TRUE(input_script_next(script, &cursor, &mask)) << "tick " << i;
        if (i > 0) {
          EXPECT_EQ(mask & ~prev, live[i].pressed) << "tick " << i << ": the replay presses otherwise";
        }
        EXPECT_EQ(mask & BTN_HOLD_READ_MASK, live[i].held & BTN_HOLD_READ_MASK) << "tick " << i;
        prev = mask;
      }
    }
    gameflow_destroy(flow);
  }
}

// The page's Send takes the run that just ended, whether it entered the ranking or not,
// the same bytes a kept run holds; a flow that did not ask keeps nothing in memory, and a
// replay (no ranking saved) offers nothing.
TEST(KeptRuns, AFinishedRunIsOfferedOnlyWhereAskedEnteredOrNot) {
  struct Case {
    const char* what;
    int wanted;
    int saving;
    int score;
    bool offered;
  };
  const Case cases[] = {
      {"asked, enters the ranking", 1, 1, 60, true},
      {"asked, too low to enter", 1, 1, 5, true},
      {"not asked", 0, 1, 60, false},
      {"asked, but a replay", 1, 0, 60, false},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
    GameFlow* flow = gameflow_create(nullptr);
    ASSERT_NE(flow, nullptr);
    flow->finished_run_wanted = c.wanted;
    flow->hiscore_saving = c.saving;
    end_run(flow, c.score);
    EXPECT_EQ(flow->finished_run, c.offered ? expected_text(c.score) : std::string()) << c.what;
    EXPECT_EQ(flow->finished_run_ended, c.wanted != 0 && c.saving != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(run_files(), c.saving != 0 && c.score > 10 ? 1 : 0) << c.what << ": kept as before";
    gameflow_destroy(flow);
  }
}

// Of two runs of one score with one place for it, the newer stays: it is the run that
// last reached that score, and the place shows the run its ranking entry came from.
TEST(KeptRuns, OfTwoRunsOfOneScoreTheNewerKeepsTheOnePlace) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "60\n50\n45\n40\n30\n");
  const std::string older = expected_text(45);
  const std::string newer = older + "# the newer run\n";
  std::string error;
  ASSERT_TRUE(kept_run_write(HISCORE_PATH, older, 45, &error)) << error;
  ASSERT_TRUE(kept_run_write(HISCORE_PATH, newer, 45, &error)) << error;
  const Hiscores table = {60, 50, 45, 40, 30};
  EXPECT_EQ(read_file(kept_run_path(HISCORE_PATH, table, 3)), newer);
  kept_runs_prune(HISCORE_PATH, table);
  ASSERT_EQ(run_files(), 1);
  EXPECT_EQ(read_file(kept_run_path(HISCORE_PATH, table, 3)), newer) << "the older run was kept";
}

// A temporary file of a kept run is another game's write under way until it is old: a
// fresh one stays through a prune, one two hours old (a killed write's) goes.
TEST(KeptRuns, APruneLeavesAFreshTemporaryFileAndRemovesAStaleOne) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
  std::filesystem::create_directories("data/runs");
  const std::string fresh = "data/runs/000000000001000000000-77-60.run.tmp-Ab12Cd";
  const std::string stale = "data/runs/000000000000000000000-78-70.run.tmp-Ef34Gh";
  write_file(fresh, expected_text(60).substr(0, 20));
  write_file(stale, expected_text(70).substr(0, 20));
  const time_t two_hours_ago = std::time(nullptr) - 2 * 3600;
  const timeval times[2] = {{two_hours_ago, 0}, {two_hours_ago, 0}};
  ASSERT_EQ(utimes(stale.c_str(), times), 0);
  kept_runs_prune(HISCORE_PATH, Hiscores{50, 40, 30, 20, 10});
  EXPECT_TRUE(std::filesystem::exists(fresh)) << "a write under way was removed";
  EXPECT_FALSE(std::filesystem::exists(stale)) << "a killed write's file stays for good";
}

// A ranking out of reach (a pipe, or a link whose end is on a mount that is away) is
// neither read as five zeros nor pruned against: every kept run stays, and the line on
// standard error names the game's own ranking.
TEST(KeptRuns, ARankingThatCannotBeReadCostsNoRun) {
  struct Case {
    const char* what;
    void (*put)();                    // in place of the ranking file
    const char* line;                 // on standard error, "" for none
  };
  const Case cases[] = {
      {"a pipe", [] { ASSERT_EQ(mkfifo(HISCORE_PATH, 0644), 0); },
       "zelq-block: the ranking not read: data/hiscore.dat: not a regular file\n"},
      {"a link whose end is away", [] { ASSERT_EQ(symlink("/nonexistent-mount/zelq/hiscore.dat", HISCORE_PATH), 0); },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkDir dir;
    write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
    GameFlow* flow = gameflow_create(nullptr);
    ASSERT_NE(flow, nullptr);
    for (const int score : {60, 55, 45}) end_run(flow, score);
    ASSERT_EQ(run_files(), 3);
    std::filesystem::remove(HISCORE_PATH);
    c.put();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    end_run(flow, 70);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "File can't open - hiscore.dat\n") << "the save failed and says so, as before";
    EXPECT_EQ(err, c.line);
    EXPECT_EQ(err.find("set's"), std::string::npos);
    EXPECT_GE(run_files(), 3) << "kept runs were deleted";
    const Hiscores table{70, 60, 55, 50, 45};
    EXPECT_EQ(flow->hiscores, table);
    gameflow_destroy(flow);
  }
}

// Two games on one ranking folder save in turn: each reads the ranking again before it
// saves, so the later save keeps the earlier game's entries, and its prune their runs.
TEST(KeptRuns, TwoGamesOnOneRankingKeepEachOthersEntriesAndRuns) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
  GameFlow* a = gameflow_create(nullptr);
  GameFlow* b = gameflow_create(nullptr);  // started before a played: holds the old ranking
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (const int score : {950, 800, 720, 640, 610}) end_run(a, score);
  end_run(b, 300);  // too low for the ranking a left
  const Hiscores of_a = {950, 800, 720, 640, 610};
  EXPECT_EQ(ranking_on_disk(), of_a);
  EXPECT_EQ(check_places(of_a, "after b's 300"), 5) << "b's prune removed a's runs";
  EXPECT_EQ(b->hiscores, of_a) << "b's title shows the ranking as saved";
  end_run(b, 700);
  const Hiscores both = {950, 800, 720, 700, 640};
  EXPECT_EQ(ranking_on_disk(), both);
  EXPECT_EQ(check_places(both, "after b's 700"), 5);
  end_run(a, 720);  // a's own entries are not doubled by the merge; an equal score goes in
  const Hiscores again = {950, 800, 720, 720, 700};
  EXPECT_EQ(ranking_on_disk(), again);
  EXPECT_EQ(check_places(again, "after a's 720"), 5);
  EXPECT_EQ(run_files(), 5);
  gameflow_destroy(a);
  gameflow_destroy(b);
}

// The ranking's lock holds a second game's save back until the first has read, merged and
// saved: the second then reads the first's table, and both games' entries stay.
TEST(KeptRuns, ASaveWaitsForTheRankingsLockAndReadsWhatTheHolderSaved) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "50\n40\n30\n20\n10\n");
  FileLock held = file_lock_take(HISCORE_PATH);
  ASSERT_GE(held.fd, 0);
  EXPECT_TRUE(std::filesystem::exists(file_lock_path(HISCORE_PATH)));
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  std::fflush(stdout);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(done[0]);
    GameFlow* flow = gameflow_create(nullptr);
    if (write(done[1], "r", 1) != 1) _exit(1);  // the ranking is read: now the save
    end_run(flow, 45);
    _exit(write(done[1], "s", 1) == 1 ? 0 : 1);
  }
  close(done[1]);
  char byte = 0;
  ASSERT_EQ(read(done[0], &byte, 1), 1);
  // While the lock is held the child's save does not end (it would within this bound).
  pollfd waiting{done[0], POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 500), 0) << "the save went on while another game held the lock";
  // Meanwhile this game saves a run of its own, as the holder of the lock.
  write_file(HISCORE_PATH, "900\n50\n40\n30\n20\n");
  file_lock_release(&held);
  ASSERT_EQ(read(done[0], &byte, 1), 1);
  EXPECT_EQ(byte, 's');
  int status = 0;
  waitpid(pid, &status, 0);
  close(done[0]);
  EXPECT_EQ(exit_status_of(status), 0);
  EXPECT_EQ(ranking_on_disk(), (Hiscores{900, 50, 45, 40, 30}));
}

// Children end runs with rising scores, each entering place 1 and pushing a run out;
// the parent kills them at random moments of their saves and then looks at what is on
// disk. Two children at once stand for two games saving at the same time.
TEST(KeptRunsFaults, KilledAtAnyMomentEveryEntryHasItsWholeRunOrNone) {
  TempWorkDir dir;
  write_file(HISCORE_PATH, "0\n0\n0\n0\n0\n");
  std::mt19937 random(20261216);
  // How long one run's save takes here, so the kills fall inside the saves.
  const auto start = std::chrono::steady_clock::now();
  {
    GameFlow* flow = gameflow_create(nullptr);
    for (int i = 0; i < 10; ++i) end_run(flow, 1 + i);
    gameflow_destroy(flow);
  }
  const long save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start).count() / 10;
  std::uniform_int_distribution<long> moment(0, save_us * 3);
  int next_score = 100;
  int places_with_runs = 0;
  constexpr int KILLS = 60;
  for (int kill_round = 0; kill_round < KILLS; ++kill_round) {
    const int games = 1 + kill_round % 2;
    std::vector<pid_t> pids;
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    for (int g = 0; g < games; ++g) {
      std::fflush(stdout);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(done[0]);
        GameFlow* flow = gameflow_create(nullptr);
        // The games' scores interleave, so each one's runs push the other's out.
        for (int score = next_score + g;; score += games) {
          end_run(flow, score);
          if (write(done[1], "s", 1) != 1) _exit(1);
        }
      }
      pids.push_back(pid);
    }
    close(done[1]);
    char byte;
    ASSERT_EQ(read(done[0], &byte, 1), 1);  // at least one save is through
    usleep(static_cast<useconds_t>(moment(random)));
    for (const pid_t pid : pids) kill(pid, SIGKILL);
    for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
    int saved = 1;
    while (read(done[0], &byte, 1) == 1) ++saved;
    close(done[0]);
    next_score += (saved + 2) * games + 100;

    const Hiscores table = ranking_on_disk();
    places_with_runs += check_places(table, "after kill " + std::to_string(kill_round));
    // Every run file that is there is whole: a killed write leaves only its temporary file.
    for (const auto& entry : std::filesystem::directory_iterator("data/runs")) {
      if (entry.path().extension() != KEPT_RUN_SUFFIX) continue;
      int score = 0;
      ASSERT_TRUE(kept_run_trailer_score(read_file(entry.path()), &score)) << entry.path();
      EXPECT_EQ(read_file(entry.path()), expected_text(score)) << entry.path();
    }
  }
  // The kills did not all land before the first run was kept.
  EXPECT_GT(places_with_runs, KILLS);
}

}  // namespace
