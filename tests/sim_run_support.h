// Runs the simulator binary from the tests and reads its trace.
#pragma once

#include "sim_json.h"
#include "test_support.h"

#include <filesystem>
#include <string>
#include <vector>

using SimResult = ProgramResult;

// Runs zelq-block-sim with args in the current working directory.
inline SimResult run_sim(const std::vector<std::string>& args) {
  std::vector<std::string> all = {ZELQ_SIM_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(all);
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
