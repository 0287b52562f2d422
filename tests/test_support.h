// Shared helpers for the tests: a temporary working directory and SDL on the dummy
// drivers.
#pragma once

#include "stage/stage.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Creates a fresh directory (with a data/ folder) and makes it the working directory
// for the life of the object; the old working directory comes back and the folder is
// removed afterwards.
class TempWorkDir {
 public:
  TempWorkDir() {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelq-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr) std::abort();
    path_ = made;
    std::filesystem::create_directories(path_ / "data");
    std::filesystem::current_path(path_);
  }
  ~TempWorkDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// For a forked child of a fault test. As the unprivileged user "nobody" when the test
// runs as root, who writes anywhere; exits 100 when that cannot be had.
inline void become_nobody() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
}
// A disk that takes no more bytes: every write to a file fails with EFBIG (and no signal).
inline void fill_the_disk() {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {0, 0};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A mono 16-bit 22050 Hz PCM WAV of the given number of silent frames. After the
// mixer converts it to its stereo format the sample holds frames * 4 bytes.
inline std::string wav_bytes(std::uint32_t frames) {
  std::string out;
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&out](std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
  };
  const std::uint32_t data_size = frames * 2;
  out += "RIFF";
  u32(36 + data_size);
  out += "WAVEfmt ";
  u32(16);
  u16(1);          // PCM
  u16(1);          // mono
  u32(22050);      // rate
  u32(22050 * 2);  // bytes per second
  u16(2);          // block align
  u16(16);         // bits
  out += "data";
  u32(data_size);
  out.append(data_size, '\0');
  return out;
}

// Writes bytes to a file, relative to the working directory.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string read_file(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Owns a Stage made by stage_create for the life of a test.
struct StageDeleter {
  void operator()(Stage* s) const { stage_destroy(s); }
};
using StagePtr = std::unique_ptr<Stage, StageDeleter>;

// Queues a key going down or up (with the modifier keys held), as the keyboard sends it,
// for the next input_poll.
inline void push_key(SDLKey key, bool down, SDLMod mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

// Queues joystick button (0..7 are BTN_1..BTN_8) of joystick device going down or up.
inline void push_joy_button(int device, int button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.type = event.type;
  event.jbutton.which = static_cast<Uint8>(device);
  event.jbutton.button = static_cast<Uint8>(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

// SDL with the dummy video and audio drivers for the life of the object.
class SdlSession {
 public:
  explicit SdlSession(Uint32 flags = SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ok_ = SDL_Init(flags) == 0;
  }
  ~SdlSession() { SDL_Quit(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

extern char** environ;

struct ProgramResult {
  int status = -1;   // exit status (0..255), or -1 when it did not exit normally
  std::string out;   // what it wrote to standard output
  std::string err;   // what it wrote to standard error
};

// Starts argv[0] with its arguments in the current working directory, with the
// NAME=VALUE settings of env added to the environment and its standard output and error
// going to the files named. Returns its process id (wait for it), or -1. The child is
// killed when the test process ends first (ctest's own time limit kills only the test),
// so a game that never exits cannot outlive its test.
inline pid_t start_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& out_path, const std::string& err_path) {
  std::vector<std::string> args = argv;
  std::vector<char*> c_args;
  for (std::string& a : args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  // The child's environment is built here: between fork and exec only plain system calls.
  std::vector<std::string> settings = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& setting : env) {
      replaced = replaced || entry.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
    }
    if (!replaced) settings.push_back(entry);
  }
  std::vector<char*> c_env;
  for (std::string& setting : settings) c_env.push_back(setting.data());
  c_env.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(c_args[0], c_args.data(), c_env.data());
    _exit(127);
  }
  return pid;
}

// The exit status (0..255) of a wait status, or -1 when the program did not exit normally.
inline int exit_status_of(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

// How long run_program lets a program run: far beyond any run the tests make, even under
// the sanitizers on a loaded machine, and below ctest's limit for one test.
constexpr int PROGRAM_TIMEOUT_SECONDS = 100;

// Waits for child pid up to timeout_seconds, then kills it (SIGKILL) and reaps it.
// Returns the wait status, and whether the time ran out in timed_out.
inline int wait_or_kill(pid_t pid, int timeout_seconds, bool* timed_out) {
  constexpr long POLL_MS = 10;
  const long polls = timeout_seconds * (1000 / POLL_MS);
  int ws = 0;
  *timed_out = false;
  for (long i = 0; i <= polls; ++i) {
    const pid_t got = waitpid(pid, &ws, WNOHANG);
    if (got == pid || got < 0) return ws;
    usleep(POLL_MS * 1000);
  }
  *timed_out = true;
  kill(pid, SIGKILL);
  waitpid(pid, &ws, 0);
  return ws;
}

// Runs argv[0] with its arguments as start_program does and waits for it, at most
// timeout_seconds: a program still running then is killed, its status is -1 and its
// standard error ends with a line that says so.
inline ProgramResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                                 int timeout_seconds = PROGRAM_TIMEOUT_SECONDS) {
  const std::string base = (std::filesystem::temp_directory_path() / ("zelq-run-" + std::to_string(getpid()))).string();
  const std::string out_path = base + ".out", err_path = base + ".err";
  ProgramResult r;
  bool timed_out = false;
  const pid_t pid = start_program(argv, env, out_path, err_path);
  if (pid > 0) r.status = exit_status_of(wait_or_kill(pid, timeout_seconds, &timed_out));
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  if (timed_out) r.err += "[killed: still running after " + std::to_string(timeout_seconds) + " s]\n";
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return r;
}
