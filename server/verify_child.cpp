#include "verify_child.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The child's own memory ceiling: a whole run's replay needs a few MiB.
constexpr rlim_t CHILD_MEMORY_BYTES = rlim_t{1} << 30;
// The word after the program's name that starts it as a replay child.
constexpr const char* CHILD_COMMAND = "replay-child";
// A recording is never longer than the server's largest body; this only bounds a child
// started by hand.
constexpr std::size_t CHILD_MAX_INPUT = std::size_t{64} << 20;

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;  // truncating division
}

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

bool parse_count(const char* text, std::int64_t* out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0) return false;
  *out = v;
  return true;
}

// One descriptor, closed when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool verify_child_requested(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], CHILD_COMMAND) == 0;
}

int verify_child_main(int argc, char** argv) {
  std::int64_t max_ticks = 0, cpu_seconds = 0;
  if (argc != 5 || !parse_count(argv[3], &max_ticks) || !parse_count(argv[4], &cpu_seconds) || cpu_seconds < 1) {
    std::fprintf(stderr, "%s %s: DATA-DIR MAX-TICKS CPU-SECONDS, the recording on standard input\n", argv[0],
                 CHILD_COMMAND);
    return 2;
  }
  const rlimit cpu{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer reserves terabytes of shadow at start: an address-space cap leaves
  // a sanitizer build's child no room at all, so that build goes without it.
  const rlimit memory{CHILD_MEMORY_BYTES, CHILD_MEMORY_BYTES};
  setrlimit(RLIMIT_AS, &memory);
#endif
  signal(SIGXCPU, SIG_DFL);
  std::string recording;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    recording.append(buf, static_cast<std::size_t>(n));
    if (recording.size() > CHILD_MAX_INPUT) return 1;
  }
  RunVerifyLimits limits{};
  limits.max_ticks = max_ticks;
  return write_all(1, verdict_to_json(run_verify(recording, argv[2], limits))) ? 0 : 1;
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
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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

VerifyResult verify_in_child(const std::string& recording, const std::string& data_dir, std::int64_t max_ticks,
                             std::int64_t cpu_seconds) {
  VerifyResult result{VERIFY_BROKEN, RunVerdict{}, ""};
  // The recording goes in as a file in memory rather than a pipe: the child reads it
  // whole at its own pace, and a child that dies early leaves no writer blocked.
  Fd input, answer, answer_end;  // answer_end: the child's end of the answer's pipe
  int ends[2] = {-1, -1};
  input.fd = memfd_create("zelq-run", MFD_CLOEXEC);
  const bool ready = input.fd >= 0 && write_all(input.fd, recording) && lseek(input.fd, 0, SEEK_SET) == 0 &&
                     pipe2(ends, O_CLOEXEC) == 0;
  answer.fd = ends[0];
  answer_end.fd = ends[1];
  if (!ready) {
    result.error = std::string("cannot hand a run to its replay: ") + std::strerror(errno);
    return result;
  }
  // The child is this program started afresh, never a bare fork(): a threaded server's
  // forked child may call only async-signal-safe functions, and a replay allocates and
  // reads files; a lock another thread held at the fork (seen with the sanitizers'
  // allocator, one child in a few hundred) would stop it for good. It keeps only its
  // input, its answer and the log: a listening socket or a database file held by a
  // replay would outlive a server that was killed, and keep its port from a restart.
  const std::string ticks_text = std::to_string(max_ticks), cpu_text = std::to_string(cpu_seconds);
  char* const child_argv[] = {const_cast<char*>("zelq-block-server"), const_cast<char*>(CHILD_COMMAND),
                              const_cast<char*>(data_dir.c_str()), const_cast<char*>(ticks_text.c_str()),
                              const_cast<char*>(cpu_text.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, answer_end.fd, 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, child_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.error = std::string("cannot start a replay: ") + std::strerror(spawned);
    return result;
  }
  // Only the child holds the write end now, so its exit ends the reading below.
  close(answer_end.fd);
  answer_end.fd = -1;
  // A child that sleeps uses no CPU time, so a wall-clock limit backs the CPU budget up;
  // it is generous because the machine may be busy with other replays.
  const std::int64_t deadline = now_ms() + (cpu_seconds * 4 + 10) * 1000;
  std::string text;
  bool killed = false;
  for (;;) {
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{answer.fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t n = read(answer.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    result.outcome = VERIFY_TOO_SLOW;
    return result;
  }
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    result.outcome = VERIFY_OVER_BUDGET;  // the hard CPU limit ends a child with SIGKILL
    return result;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.error = WIFSIGNALED(status) ? "the replay died of signal " + std::to_string(WTERMSIG(status))
                                       : "the replay failed";
    return result;
  }
  if (!verdict_from_json(text, &result.verdict)) {
    result.error = "the replay's answer could not be read";
    return result;
  }
  result.outcome = VERIFY_DONE;
  return result;
}
