/*
 * Runs a worker loop over standard input and output: the first frame holds the stages, each later
 * one a recording, answered in order by one frame with its verdict as JSON. The stages are parsed
 * once and reused for each run. The memory cap is set once, while the CPU limit moves before each
 * run. The frame functions and the two JSON functions are the matching halves of this exchange, so
 * a change to one side needs the same change to the other.
 */
#include "verify_child.h"

#include "main_stages.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

// A recording is never longer than the server's largest body; this only bounds a child
// started by hand.
constexpr std::size_t CHILD_MAX_INPUT = std::size_t{64} << 20;

// A write to a pipe may take only part of the bytes, so this goes on from where the last one
// stopped.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Accepts a whole decimal number from 0 up. "7x" fails as end stops at the x, and an empty text as
// end never moves; errno is cleared first because strtoll sets it on overflow but never resets it.
bool parse_count(const char* text, std::int64_t* out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0) return false;
  *out = v;
  return true;
}

// CPU time of the whole process since it started, so time spent waiting for the next frame does
// not count.
std::int64_t process_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// False when the input ends early, whether before the first byte or part way through.
bool read_exact(int fd, char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool verify_child_requested(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], VERIFY_CHILD_COMMAND) == 0;
}

int verify_child_main(int argc, char** argv) {
  std::int64_t max_ticks = 0, cpu_seconds = 0;
  if (argc != 4 || !parse_count(argv[2], &max_ticks) || !parse_count(argv[3], &cpu_seconds) || cpu_seconds < 1) {
    std::fprintf(stderr, "%s %s: MAX-TICKS CPU-SECONDS, the stages and the recordings on standard input\n", argv[0],
                 VERIFY_CHILD_COMMAND);
    return 2;
  }
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer reserves terabytes of shadow at start: an address-space cap leaves
  // a sanitizer build's child no room at all, so that build goes without it.
  const rlimit memory{static_cast<rlim_t>(VERIFY_CHILD_MEMORY_BYTES), static_cast<rlim_t>(VERIFY_CHILD_MEMORY_BYTES)};
  setrlimit(RLIMIT_AS, &memory);
#endif
  // An ignored signal stays ignored across exec; the default action is restored so that the CPU
  // limit really ends the process.
  signal(SIGXCPU, SIG_DFL);
  std::string recording, error;
  MainStages stages;
  if (!frame_read(0, CHILD_MAX_INPUT, &recording) || !main_stages_parse(recording, &stages, &error)) {
    std::fprintf(stderr, "%s %s: no stages to check runs against: %s\n", argv[0], VERIFY_CHILD_COMMAND,
                 error.empty() ? "standard input ended" : error.c_str());
    return 2;
  }
  while (frame_read(0, CHILD_MAX_INPUT, &recording)) {
    // The kernel's CPU limit counts whole seconds of the process's life: each run moves
    // it to the time used so far, rounded up, plus the budget, so a run that never ends
    // dies of SIGXCPU. The exact budget is then checked on the clock below.
    const std::int64_t before = process_cpu_ns();
    // With 2.3 s used and a budget of 5, the limit is 2 + 1 + 5 = 8 s, leaving this run 5.7 s:
    // never less than its budget.
    const rlim_t soft = static_cast<rlim_t>(before / 1000000000 + 1 + cpu_seconds);  // truncating, then one more
    const rlimit cpu{soft, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
    RunVerifyLimits limits{};
    limits.max_ticks = max_ticks;
    const RunVerdict verdict = run_verify_main(recording, stages.set, limits);
    const bool over = process_cpu_ns() - before > cpu_seconds * 1000000000;
    // An empty frame means over budget; it cannot be mistaken for a verdict, whose JSON is never
    // empty.
    if (!frame_write(1, over ? std::string() : verdict_to_json(verdict))) return 1;
  }
  return 0;
}

bool frame_write(int fd, const std::string& payload) {
  std::string frame(8, '\0');
  const std::uint64_t n = payload.size();
  // The length goes out lowest byte first, whatever the machine's byte order: 300 is sent as 2c 01
  // and six zero bytes.
  for (int i = 0; i < 8; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xff);
  return write_all(fd, frame + payload);
}

bool frame_read(int fd, std::size_t max_bytes, std::string* payload) {
  unsigned char head[8];
  if (!read_exact(fd, reinterpret_cast<char*>(head), sizeof head)) return false;
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | head[i];
  // Checked before the payload is allocated, so a wild length costs no memory. The payload is left
  // unread, so the stream is out of step and the caller must stop reading frames.
  if (n > max_bytes) return false;
  payload->assign(static_cast<std::size_t>(n), '\0');
  return n == 0 || read_exact(fd, payload->data(), static_cast<std::size_t>(n));
}

std::string verdict_to_json(const RunVerdict& v) {
  const nlohmann::json j = {{"status", v.status},       {"error", v.error},
                            {"score", v.score},         {"stage", v.stage},
                            {"ticks", v.ticks},         {"ending", v.ending},
                            {"has_trailer", v.has_trailer}, {"claimed_score", v.claimed_score},
                            {"claimed_ticks", v.claimed_ticks}, {"stages", v.stages},
                            {"code", v.code},           {"set_name", v.set_name},
                            {"digest", v.digest},       {"draws", v.draws},
                            {"score_tick", v.score_tick}, {"play_digest", v.play_digest}};
  // By default dump throws on a string that is not UTF-8; here the bad bytes become replacement
  // characters and the verdict still goes out.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Each key must be present with a fitting type, or the library throws and this returns false.
// Fields are filled one by one, so after a failure *v may be partly overwritten.
bool verdict_from_json(const std::string& text, RunVerdict* v) {
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    v->status = j.at("status").get<int>();
    v->error = j.at("error").get<std::string>();
    v->score = j.at("score").get<std::int64_t>();
    v->stage = j.at("stage").get<std::int64_t>();
    v->ticks = j.at("ticks").get<std::int64_t>();
    v->ending = j.at("ending").get<bool>();
    v->has_trailer = j.at("has_trailer").get<bool>();
    v->claimed_score = j.at("claimed_score").get<std::int64_t>();
    v->claimed_ticks = j.at("claimed_ticks").get<std::int64_t>();
    v->stages = j.at("stages").get<std::string>();
    v->code = j.at("code").get<std::string>();
    v->set_name = j.at("set_name").get<std::string>();
    v->digest = j.at("digest").get<std::string>();
    v->draws = j.at("draws").get<std::int64_t>();
    v->score_tick = j.at("score_tick").get<std::int64_t>();
    v->play_digest = j.at("play_digest").get<std::string>();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}
