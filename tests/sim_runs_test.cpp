// Recordings that name what they replay, kept runs from the simulator and --verify, run
// against the shipped game: a changed stage refuses an old run, a run cut from a session
// replays alone, and the logic-only replay sees every tick exactly as the drawing one.
#include "app/run_verify.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "flow/play_digest.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "input/input.h"
#include "platform/random.h"
#include "sim_run_support.h"
#include "sim_trace.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A bot that misses by the whole field loses its runs quickly; three runs fit here.
constexpr const char* SESSION_TICKS = "10000";

class SimRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    shipped_ = shipped_game_dir();
    if (shipped_.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
    copy_shipped_game(shipped_, dir_.path());
    fs::remove("data/hiscore.dat");  // five zeros: every run enters
    write_file("empty.txt", "");
  }
  // A session of bot runs in this folder; the runs it keeps, place by place.
  std::array<KeptRun, HISCORE_COUNT> play_session() {
    const SimResult r = run_sim({"--data", ".", "--input", "empty.txt", "--bot", "--bot-miss", "256",
                                 "--ticks", SESSION_TICKS});
    EXPECT_EQ(r.status, 0) << r.err;
    Hiscores table{};
    stage_set_ranking_load(HISCORE_PATH, &table);
    return kept_runs_list(HISCORE_PATH, table);
  }
  std::string shipped_;
  TempWorkDir dir_;
};

// A field of --verify's JSON line (the trace reader knows no true or false).
// (Plain searches rather than <regex>: GCC 12 warns inside <regex> under the sanitizers.)
long long number_in(const std::string& json, const std::string& key) {
  const std::string field = "\"" + key + "\":";
  const std::size_t at = json.find(field);
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  const char* start = json.c_str() + at + field.size();
  const long long value = std::strtoll(start, &end, 10);
  return end == start ? -1 : value;
}
bool ok_in(const std::string& json) { return json.rfind("{\"ok\":true,", 0) == 0; }

std::int64_t header_draws(const std::string& text) {
  const std::size_t at = text.find("# draws ");
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  const char* start = text.c_str() + at + 8;
  const long long value = std::strtoll(start, &end, 10);
  return end == start ? -1 : value;
}

// text with every line that starts with one of prefixes replaced by replacement
// (nothing when replacement is empty, the line's end included).
std::string lines_replaced(const std::string& text, std::initializer_list<const char*> prefixes,
                           const std::string& replacement) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    bool hit = false;
    for (const char* prefix : prefixes) hit = hit || line.rfind(prefix, 0) == 0;
    out += hit ? (replacement.empty() ? "" : replacement + "\n") : line;
    start = end;
  }
  return out;
}

// The stage part of each trace line (balls, items with their angles and speeds, blocks),
// which the draws before a run decide.
std::vector<std::string> stage_parts(const std::string& trace) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < trace.size();) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(at, end - at);
    const std::size_t from = line.find("\"stage\": ");
    const std::size_t to = line.find(", \"sounds\"");
    parts.push_back(from != std::string::npos && to != std::string::npos ? line.substr(from, to - from) : line);
    at = end + 1;
  }
  return parts;
}

void collect(void* ctx, std::int64_t tick, const GameFlow* flow, const Display* display);
struct Collected {
  std::string trace;
};

TEST_F(SimRuns, EveryKeptRunOfASessionVerifiesToItsEntryEvenCutFromTheSession) {
  const SimResult session = run_sim({"--data", ".", "--input", "empty.txt", "--bot", "--bot-miss", "256",
                                     "--ticks", SESSION_TICKS, "--trace", "session.jsonl"});
  ASSERT_EQ(session.status, 0) << session.err;
  Hiscores table{};
  stage_set_ranking_load(HISCORE_PATH, &table);
  const std::array<KeptRun, HISCORE_COUNT> kept = kept_runs_list(HISCORE_PATH, table);
  const std::vector<std::string> played = stage_parts(read_file("session.jsonl"));
  int runs = 0;
  int later_runs = 0;  // runs that were not the session's first
  for (const KeptRun& run : kept) {
    if (run.path.empty()) continue;
    ++runs;
    const std::string text = read_file(run.path);
    later_runs += header_draws(text) > 0;
    const SimResult r = run_sim({"--verify", run.path});
    EXPECT_EQ(r.status, 0) << run.place << ": " << r.out << r.err;
    EXPECT_TRUE(ok_in(r.out)) << r.out;
    EXPECT_EQ(number_in(r.out, "score"), run.score) << "place " << run.place;
    EXPECT_NE(r.out.find("\"stages\":\"main\""), std::string::npos) << r.out;
    // Tick by tick the run alone plays as it did in the session: from its start press
    // (its third tick) to its entry into the ranking, where the session's run ended.
    Collected alone;
    const RunVerdict verdict = run_verify_observed(text, ".", "", RunVerifyLimits{0}, collect, &alone);
    const std::vector<std::string> replayed = stage_parts(alone.trace);
    std::size_t hiscore_tick = 0;  // 1-based tick of the session's hi-score entry for this run
    const std::string session_text = read_file("session.jsonl");
    std::size_t line_start = 0;
    for (std::size_t t = 1; line_start < session_text.size(); ++t) {
      std::size_t end = session_text.find('\n', line_start);
      if (end == std::string::npos) end = session_text.size();
      const std::string line = session_text.substr(line_start, end - line_start);
      if (line.find("\"flow\": 9,") != std::string::npos &&
          line.find("\"score\": " + std::to_string(run.score) + ",") != std::string::npos) {
        hiscore_tick = t + 1;  // a line shows the state its tick left: the entry is the next tick's row
      }
      line_start = end + 1;
    }
    ASSERT_GT(hiscore_tick, 0u) << "place " << run.place;
    const std::size_t length = static_cast<std::size_t>(verdict.ticks) - 2;  // from the press on
    ASSERT_GE(hiscore_tick, length);
    // Until the run's Stage is made, the session still holds the last run's.
    for (std::size_t i = 1; i < length; ++i) {
      if (replayed[2 + i] == "\"stage\": null") continue;
      ASSERT_EQ(replayed[2 + i], played[hiscore_tick - length + i])
          << "place " << run.place << ": tick " << i << " of the run plays otherwise alone";
    }
  }
  // A later run replayed in the simulator on a fresh ranking is kept again, as the same
  // run: after the same draws, to the same score.
  for (const KeptRun& run : kept) {
    const std::string text = run.path.empty() ? "" : read_file(run.path);
    if (header_draws(text) <= 0) continue;
    write_file("later.txt", text);
    fs::remove("data/hiscore.dat");
    fs::remove_all("data/runs");
    ASSERT_EQ(run_sim({"--data", ".", "--input", "later.txt"}).status, 0);
    Hiscores again{};
    stage_set_ranking_load(HISCORE_PATH, &again);
    const std::string kept_again = kept_run_path(HISCORE_PATH, again, 1);
    ASSERT_FALSE(kept_again.empty());
    EXPECT_EQ(header_draws(read_file(kept_again)), header_draws(text));
    const SimResult r = run_sim({"--verify", kept_again});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(number_in(r.out, "score"), run.score);
    break;
  }
  ASSERT_GE(runs, 3) << "the session played fewer than three runs";
  EXPECT_GE(later_runs, 2) << "the second and third runs start after the first one's draws";
}

// Each way a recording can name other stages or data than those at hand, with --verify
// and with --input: refused with status 2 and one line naming what differs.
TEST_F(SimRuns, ARunNamingOtherStagesOrDataIsRefused) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  ASSERT_FALSE(kept[0].path.empty());
  const std::string run = read_file(kept[0].path);
  write_file("run.txt", run);
  // A run of a stage code, and the same with a stage table this game does not have.
  const std::string code_run = "# zelq-block run 2\n# stages code 1.11.111\n# draws 0\n3 0x000\n";
  write_file("code.txt", code_run);
  write_file("data-changed.txt", lines_replaced(run, {"# data "}, "# data 0123456789abcdef"));
  fs::create_directories("set");
  for (int n = 1; n <= 3; ++n) fs::copy_file(stage_set_layout_path("data", n), stage_set_layout_path("set", n));

  struct Case {
    const char* what;
    std::vector<std::string> verify;  // --verify command line
    std::vector<std::string> input;   // --input command line
    void (*change)();
    const char* names;                // what the message must name
  };
  const Case cases[] = {
      {"main stages, block_03.dat changed", {"--verify", "run.txt"},
       {"--data", ".", "--input", "run.txt"},
       [] { write_file("data/block_03.dat", "11111111\n"); }, "stages differ"},
      {"main run played as a set", {"--verify", "run.txt", "--stages", "set"},
       {"--data", ".", "--input", "run.txt", "--stages", "set"}, [] {}, "stages differ"},
      {"code run with another code", {"--verify", "code.txt", "--stages", "set"},
       {"--data", ".", "--input", "code.txt", "--play-code", "2.22"}, [] {}, "the stage code 1.11.111"},
      {"data changed", {"--verify", "data-changed.txt"},
       {"--data", ".", "--input", "data-changed.txt"}, [] {}, "data differ"},
  };
  const fs::path pristine = dir_.path() / "pristine";
  fs::copy("data", pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    fs::remove_all("data");
    fs::copy(pristine, "data", fs::copy_options::recursive);
    c.change();
    const SimResult v = run_sim(c.verify);
    EXPECT_EQ(v.status, 2) << c.what << ": " << v.out;
    EXPECT_NE(v.err.find(c.names), std::string::npos) << c.what << ": " << v.err;
    EXPECT_EQ(v.out.rfind("{\"ok\":false,\"status\":2,\"error\":", 0), 0u) << c.what << ": " << v.out;
    const SimResult i = run_sim(c.input);
    EXPECT_EQ(i.status, 2) << c.what;
    EXPECT_NE(i.err.find(c.names), std::string::npos) << c.what << ": " << i.err;
    EXPECT_EQ(std::count(i.err.begin(), i.err.end(), '\n'), 1) << c.what << ": one line\n" << i.err;
  }
}

TEST_F(SimRuns, ASetsRunIsKeptBesideItsRankingAndRefusedOnceTheSetChanges) {
  fs::create_directories("myset");
  for (int n = 1; n <= 2; ++n) fs::copy_file(stage_set_layout_path("data", n), stage_set_layout_path("myset", n));
  // The set's ranking is kept under --data, never in the XDG data folder.
  const std::string xdg = (dir_.path() / "xdg").string();
  const SimResult r = run_program({ZELQ_SIM_BINARY, "--data", ".", "--input", "empty.txt", "--bot", "--bot-miss",
                                   "256", "--ticks", "8000", "--stages", "myset"},
                                  {"XDG_DATA_HOME=" + xdg});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(xdg + "/zelq-block"));
  const std::string ranking = stage_set_ranking_path(fs::current_path().string(), "myset");
  Hiscores table{};
  stage_set_ranking_load(ranking, &table);
  const std::string kept = kept_run_path(ranking, table, 1);
  ASSERT_FALSE(kept.empty()) << "no run kept beside " << ranking;
  EXPECT_NE(read_file(kept).find("# stages set myset "), std::string::npos);
  const SimResult ok = run_sim({"--verify", kept, "--stages", "myset"});
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  EXPECT_EQ(number_in(ok.out, "score"), table[0]);
  write_file(stage_set_layout_path("myset", 2), "1\n");
  const SimResult changed = run_sim({"--verify", kept, "--stages", "myset"});
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.err.find("the stage set myset"), std::string::npos) << changed.err;
}

TEST_F(SimRuns, AnOldRecordingWithoutHeaderLinesReplaysAsBefore) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  // The session's first run starts with the program, as every old recording did.
  std::string first;
  for (const KeptRun& run : kept) {
    if (!run.path.empty() && header_draws(read_file(run.path)) == 0) first = read_file(run.path);
  }
  ASSERT_FALSE(first.empty());
  write_file("new.txt", first);
  write_file("old.txt", lines_replaced(first, {"# zelq-block run", "# stages", "# data", "# draws"}, ""));
  ASSERT_EQ(read_file("old.txt").find("# stages"), std::string::npos);
  // Each replay enters its score into the ranking file: both start from the same one.
  const std::string ranking = read_file(HISCORE_PATH);
  ASSERT_EQ(run_sim({"--data", ".", "--input", "new.txt", "--trace", "new.jsonl"}).status, 0);
  write_file(HISCORE_PATH, ranking);
  ASSERT_EQ(run_sim({"--data", ".", "--input", "old.txt", "--trace", "old.jsonl"}).status, 0);
  EXPECT_TRUE(read_file("old.jsonl") == read_file("new.jsonl")) << "the old recording plays otherwise";
  const SimResult v = run_sim({"--verify", "old.txt"});
  EXPECT_EQ(v.status, 0) << v.out << v.err;
}

TEST_F(SimRuns, ATrailerThatDisagreesEndsWithStatus3AndSaysBoth) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  ASSERT_FALSE(kept[0].path.empty());
  const std::string run = read_file(kept[0].path);
  const std::size_t score = run.rfind("score ");
  ASSERT_NE(score, std::string::npos);
  write_file("claims.txt", run.substr(0, score) + "score 999999\n");
  const SimResult v = run_sim({"--verify", "claims.txt"});
  EXPECT_EQ(v.status, 3) << v.out << v.err;
  EXPECT_FALSE(ok_in(v.out));
  EXPECT_EQ(number_in(v.out, "claimed_score"), 999999);
  EXPECT_EQ(number_in(v.out, "score"), kept[0].score);
  EXPECT_EQ(run_sim({"--verify", "missing.txt"}).status, 2);
}

// What --verify makes of a kept run's trailer changed, of a file with nothing to replay
// and of a run longer than --max-ticks: a claim that is false is status 3, a line that
// starts "# end" but does not read, an empty file or one longer than the bound status 2.
TEST_F(SimRuns, VerifyReadsTheTrailerStrictlyAndBoundsTheTicks) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  ASSERT_FALSE(kept[0].path.empty());
  const std::string run = read_file(kept[0].path);
  const std::size_t trailer = run.rfind("# end tick ");
  ASSERT_NE(trailer, std::string::npos);
  const std::string body = run.substr(0, trailer);
  std::int64_t ticks = 0;
  for (const char* p = run.c_str() + trailer + 11; *p >= '0' && *p <= '9'; ++p) ticks = ticks * 10 + (*p - '0');
  const std::string score = std::to_string(kept[0].score);
  const std::string tick = std::to_string(ticks);
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> more;  // after --verify FILE
    int status;
  };
  const Case cases[] = {
      {"as kept", run, {}, 0},
      {"the right score, a wrong tick count", body + "# end tick " + std::to_string(ticks + 1) + " score " + score + "\n",
       {}, 3},
      {"a score with a letter after it", body + "# end tick " + tick + " score " + score + "x\n", {}, 2},
      {"a score of 20 digits", body + "# end tick " + tick + " score 12345678901234567890\n", {}, 2},
      {"a word after the score", body + "# end tick " + tick + " score " + score + " extra\n", {}, 2},
      {"a negative tick count", body + "# end tick -" + tick + " score " + score + "\n", {}, 2},
      {"\"# end\" alone", body + "# end\n", {}, 2},
      {"an empty file", "", {}, 2},
      {"comments only", "# zelq-block run 2\n# draws 0\n", {}, 2},
      {"longer than --max-ticks", run, {"--max-ticks", std::to_string(ticks - 1)}, 2},
      {"as long as --max-ticks", run, {"--max-ticks", tick}, 0},
      {"longer than the default bound", "# zelq-block run 2\n450001 0x000\n", {}, 2},
  };
  for (const Case& c : cases) {
    write_file("case.txt", c.text);
    std::vector<std::string> argv = {"--verify", "case.txt"};
    argv.insert(argv.end(), c.more.begin(), c.more.end());
    const SimResult v = run_sim(argv);
    EXPECT_EQ(v.status, c.status) << c.what << "\n" << v.out << v.err;
    EXPECT_EQ(ok_in(v.out), c.status == 0) << c.what << ": " << v.out;
  }
  const SimResult no_verify = run_sim({"--data", ".", "--input", "empty.txt", "--ticks", "1", "--max-ticks", "5"});
  EXPECT_EQ(no_verify.status, 2) << "--max-ticks goes with --verify only";
}

// The logic-only replay against the simulator's drawing one: every tick's trace line,
// sprites and sounds included, over the scripted scenario of the recorded hashes and a
// whole bot run.
void collect(void* ctx, std::int64_t tick, const GameFlow* flow, const Display* display) {
  std::vector<SoundRequest> sounds;
  for (int i = 0; i < sound_log_count(); ++i) sounds.push_back(sound_log_at(i));
  sim_trace_append(&static_cast<Collected*>(ctx)->trace,
                   TraceTick{static_cast<int>(tick), input_held(0), input_pressed(0), flow, sounds.data(),
                             static_cast<int>(sounds.size()), display});
}

TEST_F(SimRuns, TheLogicOnlyReplaySeesEveryTickAsTheDrawingOne) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  ASSERT_FALSE(kept[0].path.empty());
  write_file("bot-run.txt", read_file(kept[0].path));
  const std::vector<std::string> scenarios = {std::string(ZELQ_SOURCE_DIR) + "/tests/sim_hashes/input.txt",
                                              "bot-run.txt"};
  for (const std::string& scenario : scenarios) {
    // The logic-only replay reads no ranking: both start from a table of zeros.
    fs::remove("data/hiscore.dat");
    const SimResult drawn = run_sim({"--data", ".", "--input", scenario, "--sprites", "--trace", "drawn.jsonl"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    Collected logic;
    const RunVerdict verdict = run_verify_observed(read_file(scenario), ".", "", RunVerifyLimits{0}, collect, &logic);
    ASSERT_NE(verdict.status, RUN_VERIFY_UNREADABLE) << verdict.error;
    const int next_draw = random_draw();
    // With no one looking, the replay skips the sprites: it must end where the drawing
    // one ends, down to the generator's next number.
    const RunVerdict unseen = run_verify(read_file(scenario), ".", RunVerifyLimits{0});
    EXPECT_EQ(random_draw(), next_draw) << scenario;
    EXPECT_EQ(std::make_tuple(unseen.status, unseen.score, unseen.stage, unseen.ticks, unseen.ending),
              std::make_tuple(verdict.status, verdict.score, verdict.stage, verdict.ticks, verdict.ending))
        << scenario;
    const std::string drawn_trace = read_file("drawn.jsonl");
    std::size_t line = 0;
    std::size_t at = 0;
    while (at < logic.trace.size() && at < drawn_trace.size() && logic.trace[at] == drawn_trace[at]) {
      line += logic.trace[at] == '\n';
      ++at;
    }
    EXPECT_TRUE(logic.trace == drawn_trace) << scenario << ": the traces differ from line " << line + 1 << ":\n"
                                            << logic.trace.substr(at > 200 ? at - 200 : 0, 400) << "\n---\n"
                                            << drawn_trace.substr(at > 200 ? at - 200 : 0, 400);
  }
}

// What a replay saw at each score change: the tick, and the play's digest of the state
// that tick left, taken from the flow itself.
struct ScoreChanges {
  std::int64_t header_draws = 0;
  int last_score = 0;
  std::int64_t tick = 0;
  std::string digest;
  int count = 0;
};

void watch_score(void* ctx, std::int64_t tick, const GameFlow* flow, const Display*) {
  ScoreChanges* seen = static_cast<ScoreChanges*>(ctx);
  if (gameflow_score(flow) == seen->last_score) return;
  seen->last_score = gameflow_score(flow);
  seen->tick = tick;
  seen->digest = play_digest(flow, seen->header_draws);
  ++seen->count;
}

// The server ranks a play once by the digest the replay gives: it must be the digest of
// the state the last score change left, whichever way the replay keeps that state, for a
// run that scores many times and for one that starts after earlier draws.
TEST_F(SimRuns, TheReplaysPlayDigestIsTheStateItsLastScoreChangeLeft) {
  const std::array<KeptRun, HISCORE_COUNT> kept = play_session();
  std::vector<std::string> runs = {read_file(std::string(ZELQ_SOURCE_DIR) + "/tests/sim_hashes/input.txt")};
  for (const KeptRun& run : kept) {
    if (!run.path.empty()) runs.push_back(read_file(run.path));
  }
  ASSERT_GE(runs.size(), 3u) << "the session keeps too few runs";
  bool later_run = false;
  for (const std::string& text : runs) {
    ScoreChanges seen;
    seen.header_draws = std::max<std::int64_t>(0, header_draws(text));
    later_run = later_run || seen.header_draws > 0;
    const RunVerdict observed = run_verify_observed(text, ".", "", RunVerifyLimits{0}, watch_score, &seen);
    ASSERT_NE(observed.status, RUN_VERIFY_UNREADABLE) << observed.error;
    ASSERT_GT(seen.count, 1) << "a run that scores more than once";
    const RunVerdict verdict = run_verify(text, ".", RunVerifyLimits{0});
    EXPECT_EQ(verdict.score_tick, seen.tick);
    EXPECT_EQ(verdict.play_digest, seen.digest) << "score changes at tick " << seen.tick;
  }
  EXPECT_TRUE(later_run) << "a kept run that starts after the session's first";
  // The stores keep this digest of every run: a digest that changed, even consistently,
  // would let a copy of a run stored before the change through. (The scripted run's
  // play is also held, tick by tick, by the simulator's recorded hashes.)
  const RunVerdict scripted = run_verify(runs[0], ".", RunVerifyLimits{0});
  EXPECT_EQ(scripted.score_tick, 488);
  EXPECT_EQ(scripted.play_digest, "ad8234990257ee64");  // as the stores keep it since the digest came
}

}  // namespace

namespace {

// The game's own --replay reads the same lines: a recording of other stages is refused
// with one line and status 2 before the window opens; one of its stages plays them.
TEST(GameReplay, PlaysTheStagesARecordingNamesAndRefusesOthers) {
  TempWorkDir dir;
  const std::string home = "HOME=" + (dir.path() / "home").string();
  const std::string xdg = "XDG_CONFIG_HOME=" + (dir.path() / "cfg").string();
  const std::string xdg_data = "XDG_DATA_HOME=" + (dir.path() / "share").string();
  write_file("code.txt", "# zelq-block run 2\n# stages code 1.11.111\n# draws 0\n3 0x000\n");
  write_file("main.txt", "# zelq-block run 2\n# stages main 0123456789abcdef\n# draws 0\n3 0x000\n");
  struct Case {
    std::vector<std::string> argv;
    int status;
    const char* says;  // "" for no message
  };
  const Case cases[] = {
      {{ZELQ_GAME_BINARY, "--replay", "code.txt", "--play-code", "2.22"}, 2, "the stage code 1.11.111"},
      {{ZELQ_GAME_BINARY, "--replay", "main.txt"}, 2, "the game's own stages (0123456789abcdef)"},
      {{ZELQ_GAME_BINARY, "--replay", "code.txt"}, 0, ""},  // its code, without --play-code
  };
  for (const Case& c : cases) {
    const ProgramResult r = run_program(c.argv, {home, xdg, xdg_data, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, c.status) << c.argv[2] << ": " << r.err;
    if (c.says[0] != '\0') {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

}  // namespace
