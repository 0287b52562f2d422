#include "verify_child.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The child's own memory ceiling: a whole run's replay needs a few MiB.
constexpr rlim_t CHILD_MEMORY_BYTES = rlim_t{1} << 30;

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;  // truncating division
}

[[noreturn]] void child_main(int fd, const std::string& recording, const std::string& data_dir,
                             std::int64_t max_ticks, std::int64_t cpu_seconds) {
  const rlimit cpu{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds + 1)};
  const rlimit memory{CHILD_MEMORY_BYTES, CHILD_MEMORY_BYTES};
  setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer reserves terabytes of shadow at start: an address-space cap leaves
  // a sanitizer build's child no room at all, so that build goes without it.
  setrlimit(RLIMIT_AS, &memory);
#else
  static_cast<void>(memory);
#endif
  signal(SIGXCPU, SIG_DFL);
  RunVerifyLimits limits{};
  limits.max_ticks = max_ticks;
  const std::string text = verdict_to_json(run_verify(recording, data_dir, limits));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    done += static_cast<std::size_t>(n);
  }
  _exit(0);
}

}  // namespace

std::string verdict_to_json(const RunVerdict& v) {
  const nlohmann::json j = {{"status", v.status},       {"error", v.error},
                            {"score", v.score},         {"stage", v.stage},
                            {"ticks", v.ticks},         {"ending", v.ending},
                            {"has_trailer", v.has_trailer}, {"claimed_score", v.claimed_score},
                            {"claimed_ticks", v.claimed_ticks}, {"stages", v.stages},
                            {"code", v.code},           {"set_name", v.set_name},
                            {"digest", v.digest},       {"draws", v.draws}};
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
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

VerifyResult verify_in_child(const std::string& recording, const std::string& data_dir, std::int64_t max_ticks,
                             std::int64_t cpu_seconds) {
  VerifyResult result{VERIFY_BROKEN, RunVerdict{}, ""};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.error = std::string("cannot start a replay: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    // The child keeps only its pipe: a listening socket or a database file held by a
    // replay would outlive a server that was killed, and keep its port from a restart.
    int out = fds[1];
    if (out != 3) {
      if (dup2(out, 3) < 0) _exit(1);
      out = 3;
    }
    close_range(4, ~0U, 0);
    child_main(out, recording, data_dir, max_ticks, cpu_seconds);
  }
  close(fds[1]);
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
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))) {
    result.outcome = VERIFY_OVER_BUDGET;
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
