// Runs the simulator binary from the tests and reads its trace.
#pragma once

#include "sim_json.h"
#include "test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

struct SimResult {
  int status = -1;   // exit status, or -1 when it did not exit normally
  std::string err;   // what it wrote to standard error
};

// Runs zelq-block-sim with args; standard error is captured, standard output dropped.
inline SimResult run_sim(const std::vector<std::string>& args) {
  const std::string err_path =
      (std::filesystem::temp_directory_path() / ("zelq-sim-err-" + std::to_string(getpid()))).string();
  std::vector<std::string> all = {ZELQ_SIM_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  SimResult r;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = read_file(err_path);
  std::remove(err_path.c_str());
  return r;
}

inline std::vector<Json> read_trace(const std::string& path) {
  std::vector<Json> out;
  const std::string text = read_file(path);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(parse_json(text.substr(pos, end - pos)));
    pos = end + 1;
  }
  return out;
}

// The shipped game folder (data/ and ending01.png), or "" while the content is missing.
inline std::string shipped_game_dir() {
  const std::filesystem::path root = ZELQ_SOURCE_DIR;
  if (!std::filesystem::exists(root / "data" / "parts00.png") ||
      !std::filesystem::exists(root / "data" / "block_01.dat")) {
    return "";
  }
  return root.string();
}

// Copies the shipped data/ and ending01.png into dir, which the runs may then change.
inline void copy_shipped_game(const std::string& from, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(from) / "data", dir / "data",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (fs::exists(fs::path(from) / "ending01.png")) {
    fs::copy_file(fs::path(from) / "ending01.png", dir / "ending01.png",
                  fs::copy_options::overwrite_existing);
  }
}
