#include "verify_pool.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A verdict is a few hundred bytes of JSON; a longer answer is a broken child.
constexpr std::size_t VERDICT_MAX_BYTES = std::size_t{1} << 16;

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;  // truncating division
}

void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Ends a child for good and collects it: never blocks on a child that stands still.
int worker_end(VerifyWorker* w) {
  close_fd(&w->to_child);
  close_fd(&w->from_child);
  int status = 0;
  if (w->pid > 0) {
    kill(w->pid, SIGKILL);
    while (waitpid(w->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  w->pid = -1;
  return status;
}

// How a child that closed its pipes in the middle of a run went: collected without a
// kill of ours, so its own signal is seen. A dying child closes its pipes a moment before
// it can be collected; one still alive at the run's deadline is ended there.
VerifyOutcome worker_lost(VerifyWorker* w, std::int64_t deadline, std::string* error) {
  close_fd(&w->to_child);
  close_fd(&w->from_child);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(w->pid, &status, WNOHANG);
    if (done == w->pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && now_ms() >= deadline) {
      status = worker_end(w);
      break;
    }
    if (done == 0) usleep(1000);
  }
  w->pid = -1;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return VERIFY_OVER_BUDGET;
  *error = WIFSIGNALED(status) ? "the replay died of signal " + std::to_string(WTERMSIG(status))
                               : "the replay ended in the middle of a run";
  return VERIFY_LOST;
}

// The child is this program started afresh, never a bare fork(): a threaded server's
// forked child may call only async-signal-safe functions, and a replay allocates and
// reads files; a lock another thread held at the fork (seen with the sanitizers'
// allocator, one child in a few hundred) would stop it for good. It keeps only its two
// pipes and the log: a listening socket or a database file held by a replay would
// outlive a server that was killed, and keep its port from a restart.
bool worker_start(const VerifyPoolConfig& c, VerifyWorker* w, std::string* error) {
  int runs[2] = {-1, -1}, answers[2] = {-1, -1};
  if (pipe2(runs, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a replay's pipes: ") + std::strerror(errno);
    for (int* fd : {&runs[0], &runs[1], &answers[0], &answers[1]}) close_fd(fd);
    return false;
  }
  const std::string ticks_text = std::to_string(c.max_ticks), cpu_text = std::to_string(c.cpu_seconds);
  char* const child_argv[] = {const_cast<char*>("zelq-block-server"), const_cast<char*>(VERIFY_CHILD_COMMAND),
                              const_cast<char*>(ticks_text.c_str()), const_cast<char*>(cpu_text.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, runs[0], 0);
  posix_spawn_file_actions_adddup2(&actions, answers[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, child_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(&runs[0]);
  close_fd(&answers[1]);
  if (spawned != 0) {
    *error = std::string("cannot start a replay: ") + std::strerror(spawned);
    close_fd(&runs[1]);
    close_fd(&answers[0]);
    return false;
  }
  // The server's ends never block: every wait is a poll bounded by the run's deadline.
  fcntl(runs[1], F_SETFL, O_NONBLOCK);
  fcntl(answers[0], F_SETFL, O_NONBLOCK);
  *w = VerifyWorker{pid, runs[1], answers[0], 0};
  return true;
}

enum IoEnd { IO_DONE, IO_LATE, IO_CLOSED };

// Moves count bytes to or from a non-blocking pipe by the deadline.
IoEnd pipe_io(int fd, bool out, char* data, std::size_t count, std::int64_t deadline) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = out ? write(fd, data + done, count - done) : read(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return IO_CLOSED;
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) return IO_LATE;
    pollfd p{fd, static_cast<short>(out ? POLLOUT : POLLIN), 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return IO_DONE;
}

std::string frame_head(std::uint64_t n) {
  std::string head(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) head[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return head;
}

}  // namespace

VerifyPool::~VerifyPool() {
  for (VerifyWorker& w : idle_) worker_end(&w);
}

VerifyResult VerifyPool::verify(const std::string& recording) {
  VerifyResult result{VERIFY_BROKEN, RunVerdict{}, ""};
  // A child that sleeps uses no CPU time, so a wall-clock limit backs the CPU budget up;
  // it is generous because the machine may be busy with other replays.
  const std::int64_t deadline = now_ms() + (config_.cpu_seconds * 4 + 10) * 1000;
  std::string run = frame_head(recording.size()) + recording;
  // A fresh child hears the stages first: it reads no stage file of its own.
  std::string first = frame_head(config_.stages_text.size()) + config_.stages_text + run;
  VerifyWorker w;
  IoEnd end = IO_CLOSED;
  // A kept child may have died while it waited (killed from outside): the run it never
  // took goes to a fresh one.
  for (bool kept = true; end == IO_CLOSED && kept;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kept = !idle_.empty();
      if (kept) {
        w = idle_.back();
        idle_.pop_back();
      }
    }
    if (!kept && !worker_start(config_, &w, &result.error)) return result;
    std::string& out = kept ? run : first;
    end = pipe_io(w.to_child, true, out.data(), out.size(), deadline);
    if (end == IO_CLOSED && kept) worker_end(&w);
  }
  char head[8] = {};
  if (end == IO_DONE) end = pipe_io(w.from_child, false, head, sizeof head, deadline);
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(head[i]);
  if (end == IO_DONE && n > VERDICT_MAX_BYTES) {
    worker_end(&w);
    result.error = "the replay's answer is too long";
    return result;
  }
  std::string text(static_cast<std::size_t>(n), '\0');
  if (end == IO_DONE && n > 0) end = pipe_io(w.from_child, false, text.data(), text.size(), deadline);
  if (end == IO_LATE) {
    worker_end(&w);
    result.outcome = VERIFY_TOO_SLOW;
    return result;
  }
  if (end == IO_CLOSED) {
    result.outcome = worker_lost(&w, deadline, &result.error);
    return result;
  }
  if (n == 0) {
    result.outcome = VERIFY_OVER_BUDGET;  // the child finished the run after its budget was spent
  } else if (verdict_from_json(text, &result.verdict)) {
    result.outcome = VERIFY_DONE;
  } else {
    worker_end(&w);
    result.error = "the replay's answer could not be read";
    return result;
  }
  if (++w.runs >= config_.worker_runs) {
    worker_end(&w);
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(w);
  }
  return result;
}
