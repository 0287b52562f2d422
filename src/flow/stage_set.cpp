// Stage sets: the layouts of a set folder or a stage code, and the set's own ranking.
#include "flow/stage_set.h"

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds stage sets from a folder of layout files or from a stage code, and loads and saves a
// set's own ranking. Folder loading tries each stage number in turn through the single-file
// reader, whose result tells a missing file from an unreadable one. A code becomes a set of one
// stage. The ranking functions take an empty path to mean that no ranking is kept.
constexpr std::size_t SET_NAME_MAX = 64;

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// Closes the file on every way out of a function, and does nothing when the open failed.
struct FileCloser {
  std::FILE* f = nullptr;
  ~FileCloser() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

std::string stage_set_layout_path(const std::string& dir, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "block_%02d.dat", number);
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The three results let callers differ: stage_set_load_dir skips a missing file but fails on an
// unreadable one, while stage_set_main plays both as an empty stage.
int stage_layout_file_read(const std::string& path, StageLayout* layout, bool* standard, std::string* why) {
  ReadOpen status;
  FileCloser file{regular_file_open(path, &status)};
  if (status == READ_OPEN_MISSING) return 0;
  if (file.f == nullptr) {
    *why = regular_file_why(status);
    return -1;
  }
  // One byte past what the loader can reach, so a longer file is not standard; the
  // parser never looks that far.
  std::array<char, LAYOUT_TEXT_MAX_BYTES + 1> text{};
  const std::size_t size = std::fread(text.data(), 1, text.size(), file.f);
  // A short read is normal for a small file, so only the stream's error flag counts as a failure.
  if (std::ferror(file.f) != 0) {
    *why = std::strerror(errno);
    return -1;
  }
  *layout = layout_parse_text(text.data(), size);
  if (standard != nullptr) *standard = layout_text_is_standard(text.data(), size);
  return 1;
}

bool stage_set_load_dir(const std::string& dir, StageSet* out, std::string* error) {
  StageSet set{};
  for (int number = 1; number <= STAGE_COUNT; ++number) {
    const std::string path = stage_set_layout_path(dir, number);
    StageLayout layout;
    std::string why;
    const int read = stage_layout_file_read(path, &layout, nullptr, &why);
    if (read == 0) continue;  // a number the set leaves out
    if (read < 0) {
      *error = "cannot read " + path + ": " + why;
      return false;
    }
    // Stages are packed without gaps and keep their own numbers: a folder with only block_03.dat
    // and block_07.dat gives count 2, with numbers 3 and 7 at indexes 0 and 1.
    set.stages[set.count++] = StageSetEntry{number, layout};
  }
  if (set.count == 0) {
    *error = dir + " holds no stage layout (block_01.dat to block_10.dat)";
    return false;
  }
  *out = set;
  return true;
}

StageSet stage_set_of_layout(const StageLayout& layout) {
  StageSet set{};
  set.count = 1;
  set.stages[0] = StageSetEntry{1, layout};
  // Together with the count of 1, this is what makes run_header_for record the run as a stage
  // code.
  set.skip_title = 1;
  return set;
}

bool stage_set_from_code(const std::string& code, StageSet* out, std::string* error) {
  StageLayout layout;
  if (!layout_parse_code(code.data(), code.size(), &layout, error)) return false;
  *out = stage_set_of_layout(layout);
  return true;
}

// "sets/My Set!/" becomes "My_Set_". Since spaces are replaced, the name stays a single field in a
// recording's header. For "/" nothing is left after the slash, which gives "set".
std::string stage_set_name(const std::string& dir) {
  std::string base = dir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::string name;
  for (const char c : base) {
    if (name.size() >= SET_NAME_MAX) break;
    name += name_char(c) ? c : '_';
  }
  // No hidden folder, and never "." or "..".
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name.empty() ? std::string("set") : name;
}

std::string stage_set_ranking_path(const std::string& data_folder, const std::string& name) {
  if (data_folder.empty()) return "";
  return data_folder + "/sets/" + name + "/hiscore.dat";
}

void stage_set_ranking_load(const std::string& path, Hiscores* hiscores) {
  // Zeroed first, so an empty path, a missing file or a failed open all leave a table of zeros.
  hiscores->fill(0);
  if (path.empty()) return;
  ReadOpen status;
  FileCloser file{regular_file_open(path, &status)};
  if (file.f != nullptr) {
    // Only a failure other than a missing file is reported, as a set not yet ranked has no file.
    hiscores_read(file.f, *hiscores);
  } else if (status != READ_OPEN_MISSING) {
    std::fprintf(stderr, "zelq-block: the set's ranking not read: %s: %s\n", path.c_str(),
                 regular_file_why(status).c_str());
  }
}

bool stage_set_ranking_save(const std::string& path, const Hiscores& hiscores) {
  if (path.empty()) return false;
  const AtomicResult result = hiscores_file_save(path, hiscores);
  if (result != ATOMIC_DONE) {
    std::fprintf(stderr, "zelq-block: the set's ranking not saved: %s: %s\n", path.c_str(),
                 atomic_file_why(result).c_str());
    return false;
  }
  return true;
}
