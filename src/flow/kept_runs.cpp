// The kept runs beside a ranking: written whole under names of their own, found by the
// score their trailer names, removed once the ranking no longer holds that score.
#include "flow/kept_runs.h"

#include "fixed/buttons.h"
#include "flow/run_header.h"
#include "flow/stage_set.h"
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr const char* TAPE_PREFIX = "2 0x000\n";  // the sheet's and the title's loading ticks
constexpr std::int64_t TAPE_PREFIX_TICKS = 2;
constexpr const char* REACHED = "# reached stage ";
// A temporary file of a killed write is removed once it is this old; a younger one may
// still be on its way in another game.
constexpr time_t STALE_TEMP_SECONDS = 3600;

struct RunFile {
  std::string path;
  std::string stamp;  // sorts oldest first
  int score;
  int stage_reached;
};

// Reads a kept run whole, without blocking and only a regular file of bounded size.
bool read_run(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(KEPT_RUN_MAX_BYTES);
  text->clear();
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<std::size_t>(n));
    ok = text->size() <= KEPT_RUN_MAX_BYTES;
  }
  close(fd);
  return ok;
}

int reached_stage(const std::string& text) {
  const std::size_t at = text.rfind(REACHED);
  if (at == std::string::npos) return 0;
  int stage = 0;
  for (std::size_t i = at + std::strlen(REACHED); i < text.size() && text[i] >= '0' && text[i] <= '9' && stage < 100; ++i) {
    stage = stage * 10 + (text[i] - '0');
  }
  return stage;
}

// The kept runs of the folder whose trailer names a score, oldest first.
std::vector<RunFile> list_runs(const std::string& folder) {
  std::vector<RunFile> runs;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return runs;
  const std::size_t suffix = std::strlen(KEPT_RUN_SUFFIX);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, KEPT_RUN_SUFFIX) != 0) continue;
    RunFile run{folder + "/" + name, "", 0, 0};
    std::string text;
    if (!read_run(run.path, &text) || !kept_run_trailer_score(text, &run.score)) continue;
    // The name starts with the time it was written, so names sort by age.
    run.stamp = name;
    run.stage_reached = reached_stage(text);
    runs.push_back(run);
  }
  closedir(dir);
  std::sort(runs.begin(), runs.end(), [](const RunFile& a, const RunFile& b) { return a.stamp < b.stamp; });
  return runs;
}

// For each place, the index into runs of its run, or -1: per score the newest run goes
// to the highest place holding it.
std::array<int, HISCORE_COUNT> assign(const std::vector<RunFile>& runs, const Hiscores& hiscores) {
  std::array<int, HISCORE_COUNT> chosen{};
  std::vector<bool> used(runs.size(), false);
  for (int place = 0; place < HISCORE_COUNT; ++place) {
    chosen[static_cast<std::size_t>(place)] = -1;
    for (std::size_t i = runs.size(); i-- > 0;) {
      if (used[i] || runs[i].score != hiscores[static_cast<std::size_t>(place)]) continue;
      used[i] = true;
      chosen[static_cast<std::size_t>(place)] = static_cast<int>(i);
      break;
    }
  }
  return chosen;
}

void remove_stale_temps(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.find(std::string(KEPT_RUN_SUFFIX) + ".tmp") == std::string::npos) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > STALE_TEMP_SECONDS) {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

void run_tape_start(RunTape* tape, std::int64_t draws_before) {
  tape->taping = 1;
  tape->faithful = 1;
  tape->lines = TAPE_PREFIX;
  tape->pending = ScriptRun{};
  tape->ticks = TAPE_PREFIX_TICKS;
  tape->draws = draws_before;
  tape->prev_mask = 0;  // the loading ticks hold nothing
  tape->unseen = 0;
}

void run_tape_add(RunTape* tape, std::uint32_t mask, std::uint32_t pressed) {
  if (tape->taping == 0) return;
  // A replay works out the presses from the held masks alone; a tick whose presses
  // came out otherwise (one device pressing what another held) would not replay. The
  // start press itself follows ticks that held nothing, so it replays as all it held
  // pressed: more than the title looks at, never less.
  const bool first = tape->ticks == TAPE_PREFIX_TICKS;
  std::uint32_t taped = mask;
  if (!first) {
    // A button pressed during a pause (the key or click that resumed) reaches the ticks
    // after it held but never pressed. Its replay would press it; where holding it does
    // nothing (a launch button), the tape leaves it out until it is let go or pressed
    // again, and the replay sees what the game saw. Held paddle buttons stay on the tape,
    // and their unseen press makes the tape unfaithful.
    tape->unseen &= mask & ~pressed;
    tape->unseen |= mask & ~pressed & ~tape->prev_mask & ~BTN_HOLD_READ_MASK;
    taped = mask & ~tape->unseen;
    if (pressed != (taped & ~tape->prev_mask)) tape->faithful = 0;
  }
  tape->prev_mask = taped;
  tape->ticks += 1;
  script_run_add(&tape->pending, taped & SCRIPT_MASK_BITS, &tape->lines);
}

std::string run_tape_text(RunTape* tape, const std::string& header, int stage_reached, int score) {
  script_run_flush(&tape->pending, &tape->lines);
  return header + tape->lines + REACHED + std::to_string(stage_reached) + "\n# end tick " +
         std::to_string(tape->ticks) + " score " + std::to_string(score) + "\n";
}

std::string kept_runs_folder(const std::string& ranking_path) {
  if (ranking_path.empty()) return "";
  return atomic_file_folder(ranking_path) + "/" + KEPT_RUNS_FOLDER;
}

bool kept_run_trailer_score(const std::string& text, int* score) {
  RunHeader header;
  std::string error;
  if (!run_header_parse(text.data(), text.size(), &header, &error) || !header.has_trailer) return false;
  if (header.trailer_score < INT32_MIN || header.trailer_score > INT32_MAX) return false;
  *score = static_cast<int>(header.trailer_score);
  return true;
}

std::array<KeptRun, HISCORE_COUNT> kept_runs_list(const std::string& ranking_path, const Hiscores& hiscores) {
  std::array<KeptRun, HISCORE_COUNT> list{};
  const std::vector<RunFile> runs = list_runs(kept_runs_folder(ranking_path));
  const std::array<int, HISCORE_COUNT> chosen = assign(runs, hiscores);
  for (int place = 0; place < HISCORE_COUNT; ++place) {
    KeptRun& kept = list[static_cast<std::size_t>(place)];
    kept.place = place + 1;
    kept.score = hiscores[static_cast<std::size_t>(place)];
    const int index = chosen[static_cast<std::size_t>(place)];
    if (index >= 0) {
      kept.path = runs[static_cast<std::size_t>(index)].path;
      kept.stage_reached = runs[static_cast<std::size_t>(index)].stage_reached;
    }
  }
  return list;
}

std::string kept_run_path(const std::string& ranking_path, const Hiscores& hiscores, int place) {
  if (place < 1 || place > HISCORE_COUNT) return "";
  return kept_runs_list(ranking_path, hiscores)[static_cast<std::size_t>(place - 1)].path;
}

bool kept_run_write(const std::string& ranking_path, const std::string& text, int score, std::string* error) {
  const std::string folder = kept_runs_folder(ranking_path);
  if (folder.empty()) {
    *error = "this ranking is not kept";
    return false;
  }
  if (text.size() > KEPT_RUN_MAX_BYTES) {
    *error = "the run is too long to keep";
    return false;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  // A name no other game picks: the time to the nanosecond (which also sorts the runs by
  // age), this process and the score.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char name[96];
  std::snprintf(name, sizeof name, "%012lld%09ld-%d-%d%s", static_cast<long long>(now.tv_sec),
                static_cast<long>(now.tv_nsec), static_cast<int>(getpid()), score, KEPT_RUN_SUFFIX);
  const std::string path = folder + "/" + name;
  if (atomic_file_write(path, text.data(), text.size(), atomic_file_new_mode()) != ATOMIC_DONE) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void kept_runs_prune(const std::string& ranking_path, const Hiscores& saved) {
  const std::string folder = kept_runs_folder(ranking_path);
  if (folder.empty()) return;
  const std::vector<RunFile> runs = list_runs(folder);
  const std::array<int, HISCORE_COUNT> chosen = assign(runs, saved);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (std::find(chosen.begin(), chosen.end(), static_cast<int>(i)) == chosen.end()) unlink(runs[i].path.c_str());
  }
  remove_stale_temps(folder);
}
