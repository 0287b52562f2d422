// A recorded run replayed by the game logic alone: no window, no pictures, no sound
// device, no file written.
#include "app/run_verify.h"

#include "app/game_setup.h"

#include "flow/gameflow.h"
#include "flow/play_digest.h"
#include "flow/run_header.h"
#include "flow/stage_set.h"
#include "input/input.h"
#include "input/input_script.h"
#include "platform/random.h"
#include "render/display.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int FRAME_W = 480;
constexpr int FRAME_H = 272;

RunVerdict unreadable(RunVerdict verdict, const std::string& why) {
  verdict.status = RUN_VERIFY_UNREADABLE;
  verdict.error = why;
  return verdict;
}

const char* kind_name(RunStagesKind kind) {
  switch (kind) {
    case RUN_STAGES_SET: return "set";
    case RUN_STAGES_CODE: return "code";
    case RUN_STAGES_MAIN:
    case RUN_STAGES_NONE: break;
  }
  return "main";
}

// The replay itself; main_stages (when not none) stands for the game's own stages, else
// they are read from data_dir.
RunVerdict replay_run(const std::string& recording_text, const std::string& data_dir, const StageSet* main_stages,
                      const std::string& stages_dir, const RunVerifyLimits& limits, RunTickObserver observe, void* ctx) {
  RunVerdict verdict{};
  RunHeader header;
  std::string error;
  if (!run_header_parse(recording_text.data(), recording_text.size(), &header, &error)) {
    return unreadable(verdict, error);
  }
  verdict.has_trailer = header.has_trailer;
  verdict.claimed_score = header.trailer_score;
  verdict.claimed_ticks = header.trailer_ticks;
  verdict.stages = kind_name(header.stages);
  verdict.code = header.code;
  verdict.set_name = header.set_name;
  verdict.digest = header.stages_digest;
  verdict.draws = header.draws;
  InputScript script;
  ScriptError script_error;
  if (!input_script_parse(recording_text.data(), recording_text.size(), &script, &script_error)) {
    return unreadable(verdict, "line " + std::to_string(script_error.line) + ": " + script_error.message);
  }
  // As --replay refuses it: there is nothing to check.
  if (script.total_ticks == 0) return unreadable(verdict, "the recording holds no ticks");
  if (limits.max_ticks > 0 && script.total_ticks > limits.max_ticks) {
    return unreadable(verdict, "the recording runs " + std::to_string(script.total_ticks) + " ticks, more than " +
                                   std::to_string(limits.max_ticks));
  }

  // The stages the recording names, from where they are at hand. The game's own are
  // played as a set read from data_dir, which plays exactly as the game reads them.
  StageSet set{};
  RunHeader at_hand;
  if (!stages_dir.empty()) {
    if (!stage_set_load_dir(stages_dir, &set, &error)) return unreadable(verdict, error);
    set.name = stage_set_name(stages_dir);  // a folder of another name may hold it: the digest decides
    at_hand = run_header_for(&set, header.draws);
  } else if (header.stages == RUN_STAGES_CODE) {
    if (!stage_set_from_code(header.code, &set, &error)) return unreadable(verdict, error);
    at_hand = run_header_for(&set, header.draws);
  } else if (header.stages == RUN_STAGES_SET) {
    return unreadable(verdict, "the recording plays the stage set " + header.set_name + ", whose folder was not given");
  } else {
    set = main_stages != nullptr ? *main_stages : stage_set_main(data_dir);
    at_hand = run_header_for(&set, header.draws);
    at_hand.stages = RUN_STAGES_MAIN;  // the same stages, named as the game names its own
    at_hand.set_name.clear();
    at_hand.stages_digest = stage_set_digest(set);
  }
  if (!run_header_matches(header, at_hand, &error)) return unreadable(verdict, error);
  if (verdict.digest.empty()) verdict.digest = at_hand.stages_digest;

  // Filling the sprite table is over half of a replay's time; only an observer looks at it.
  Display* display = observe != nullptr ? display_create_logic(FRAME_W, FRAME_H) : display_create_unseen(FRAME_W, FRAME_H);
  GameFlow* flow = gameflow_create_bare(display);
  if (display == nullptr || flow == nullptr) {
    gameflow_destroy(flow);
    display_destroy(display);
    verdict.status = RUN_VERIFY_UNREADABLE;
    verdict.error = "out of memory";
    return verdict;
  }
  gameflow_use_set(flow, &set);
  input_open();
  sound_log_clear();
  run_seed_generator(header.draws);

  ScriptCursor cursor;
  std::uint32_t mask = 0;
  std::int64_t tick = 0;
  int last_score = gameflow_score(flow);
  verdict.score_tick = 0;
  // The state of the last score change is only known to be the last at the end: each is
  // kept by a copy, and the one left is digested once.
  PlayState at_score{};
  play_state_keep(flow, &at_score);
  while (input_script_next(script, &cursor, &mask)) {
    input_poll();
    input_hold_pad0(mask);
    sound_log_clear();
    tick += 1;
    gameflow_tick(flow, static_cast<int>(tick));
    if (flow->state == FLOW_ENDING_START || flow->state == FLOW_ENDING) verdict.ending = true;
    if (observe != nullptr) observe(ctx, tick, flow, display);
    if (gameflow_score(flow) != last_score) {
      last_score = gameflow_score(flow);
      verdict.score_tick = tick;
      play_state_keep(flow, &at_score);
    }
  }
  verdict.play_digest = play_state_digest(at_score, header.draws);
  sound_log_clear();
  verdict.ticks = tick;
  verdict.score = gameflow_score(flow);
  verdict.stage = flow->stage != nullptr ? flow->stage_number : 0;
  gameflow_destroy(flow);
  display_destroy(display);

  const bool agrees = !header.has_trailer ||
                      (header.trailer_score == verdict.score && header.trailer_ticks == verdict.ticks);
  verdict.status = agrees ? RUN_VERIFY_OK : RUN_VERIFY_MISMATCH;
  return verdict;
}

}  // namespace

void run_seed_generator(std::int64_t draws) {
  random_seed(RANDOM_SEED);
  for (std::int64_t i = 0; i < draws; ++i) static_cast<void>(random_draw());
}

RunVerdict run_verify_observed(const std::string& recording_text, const std::string& data_dir,
                               const std::string& stages_dir, const RunVerifyLimits& limits,
                               RunTickObserver observe, void* ctx) {
  return replay_run(recording_text, data_dir, nullptr, stages_dir, limits, observe, ctx);
}

RunVerdict run_verify_main(const std::string& recording_text, const StageSet& main_stages,
                           const RunVerifyLimits& limits) {
  return replay_run(recording_text, "", &main_stages, "", limits, nullptr, nullptr);
}

RunVerdict run_verify_stages(const std::string& recording_text, const std::string& data_dir,
                             const std::string& stages_dir, const RunVerifyLimits& limits) {
  return run_verify_observed(recording_text, data_dir, stages_dir, limits, nullptr, nullptr);
}

RunVerdict run_verify(const std::string& recording_text, const std::string& data_dir,
                      const RunVerifyLimits& limits) {
  return run_verify_stages(recording_text, data_dir, "", limits);
}

std::string run_verdict_json(const RunVerdict& v) {
  std::string json = "{\"ok\":";
  json += v.status == RUN_VERIFY_OK ? "true" : "false";
  json += ",\"status\":" + std::to_string(v.status);
  if (v.status == RUN_VERIFY_UNREADABLE) {
    std::string quoted;
    for (const char c : v.error) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        quoted += '\\';
        quoted += c;
      } else if (u < 0x20 || u >= 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        quoted += buf;
      } else {
        quoted += c;
      }
    }
    return json + ",\"error\":\"" + quoted + "\"}";
  }
  json += ",\"score\":" + std::to_string(v.score) + ",\"stage\":" + std::to_string(v.stage) +
          ",\"ticks\":" + std::to_string(v.ticks) + ",\"ending\":" + (v.ending ? "true" : "false") +
          ",\"stages\":\"" + v.stages + "\",\"digest\":\"" + (v.stages == "code" ? v.code : v.digest) + "\"";
  if (v.has_trailer) {
    json += ",\"claimed_score\":" + std::to_string(v.claimed_score) +
            ",\"claimed_ticks\":" + std::to_string(v.claimed_ticks);
  } else {
    json += ",\"trailer\":false";
  }
  return json + "}";
}
