// Every file the game writes follows one rule, whichever writer writes it: a link, dangling
// or not, stays a link and its end is written; an existing file keeps its mode and a new
// one gets 0666 less the umask; a read-only file, a folder or a pipe is refused (never
// waited on) and left as it was; a long name is written; a full disk keeps the old file.
// Each writer differs only in what it writes.
#include "app/recording.h"
#include "app/settings.h"
#include "flow/editor.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "render/display.h"
#include "sound/sound.h"
#include "stage/stage.h"
#include "stage/layout_text.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string OLD_TEXT = "the old file, longer than some new ones, kept whole on a refusal\n";
constexpr Hiscores NEW_TABLE = {7, 6, 5, 4, 3};
constexpr mode_t CHILD_UMASK = 027;  // a new file: 0666 less this, 0640
// A writer or reader that waits on a pipe is killed by then. The parent kills it: an
// alarm in the child is not enough once SDL has started a thread there.
constexpr int HANG_SECONDS = 20;

struct Writer {
  const char* name;
  const char* fixed_path;  // the writer's own name for its file, or none: it takes any
  // Runs in the child before the case's files are planted (the editor opens its file first).
  void (*prepare)(const std::string& path);
  void (*write)(const std::string& path);
  // True when text is what this writer writes.
  bool (*is_new)(const std::string& text);
};

Editor* g_editor = nullptr;  // the child's editor, between prepare and write

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const Writer WRITERS[] = {
    {"Ranking", HISCORE_PATH, [](const std::string&) {},
     [](const std::string&) {
       GameFlow flow{};
       flow.hiscores = NEW_TABLE;
       hiscores_save(&flow);
     },
     [](const std::string& text) { return text == hiscores_text(NEW_TABLE); }},
    {"SetRanking", nullptr, [](const std::string&) {},
     [](const std::string& path) { stage_set_ranking_save(path, NEW_TABLE); },
     [](const std::string& text) { return text == hiscores_text(NEW_TABLE); }},
    {"Settings", nullptr, [](const std::string&) {},
     [](const std::string& path) {
       Settings settings = settings_default();
       settings.scale = 3;
       std::string error;
       if (!settings_save(path, settings, &error)) std::fprintf(stderr, "%s\n", error.c_str());
     },
     [](const std::string& text) { return text.find("\nscale 3\n") != std::string::npos; }},
    {"EditorLayout", nullptr,
     [](const std::string& path) {
       setenv("SDL_VIDEODRIVER", "dummy", 1);
       if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(90);
       Display* display = display_create(480, 272, 32);
       std::string error;
       g_editor = display != nullptr ? editor_create(display, path, &error) : nullptr;
       if (g_editor == nullptr) _exit(91);
     },
     [](const std::string&) { editor_save(g_editor); },
     [](const std::string& text) { return text == layout_format_text(StageLayout{}); }},
    {"Recording", nullptr, [](const std::string&) {},
     [](const std::string& path) {
       Recording* rec = recording_create(path, 0);
       if (rec == nullptr) return;
       recording_tick(rec, 0x10, 1);
       recording_finish(rec, 0);
       recording_destroy(rec);
     },
     [](const std::string& text) { return ends_with(text, "# end tick 1 score 0\n"); }},
};

enum Outcome { WRITTEN, REFUSED };

struct Case {
  const char* name;
  void (*plant)(const std::string& path);  // in the child, after prepare
  bool long_name;                          // the file written has a 250-character name
  bool disk_full;
  Outcome outcome;
  mode_t mode;        // the end's permission bits afterwards (0: not a regular file)
  const char* end;    // where the content lands: "" the path itself, else a name in data/
  bool is_link;       // the path is still a link afterwards
};

void old_file(const std::string& at, mode_t mode) {
  write_file(at, OLD_TEXT);
  chmod(at.c_str(), mode);
}

const Case CASES[] = {
    {"NewFile", [](const std::string&) {}, false, false, WRITTEN, 0640, "", false},
    {"KeepsTheMode", [](const std::string& p) { old_file(p, 0600); }, false, false, WRITTEN, 0600, "", false},
    {"Link", [](const std::string& p) {
       old_file("data/end", 0604);
       fs::create_symlink("end", p);
     }, false, false, WRITTEN, 0604, "end", true},
    {"DanglingLink", [](const std::string& p) { fs::create_symlink("not-yet", p); }, false, false, WRITTEN, 0640,
     "not-yet", true},
    {"ReadOnly", [](const std::string& p) { old_file(p, 0444); }, false, false, REFUSED, 0444, "", false},
    {"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, false, false, REFUSED, 0, "", false},
    {"Folder", [](const std::string& p) { fs::create_directories(p); }, false, false, REFUSED, 0, "", false},
    {"LongName", [](const std::string& p) { old_file(p, 0644); }, true, false, WRITTEN, 0644, "", false},
    {"FullDisk", [](const std::string& p) { old_file(p, 0644); }, false, true, REFUSED, 0644, "", false},
};

const std::string LONG_NAME(250, 'n');

struct Param {
  const Writer* writer;
  const Case* c;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.writer->name << "/" << p.c->name; }

std::vector<Param> all_params() {
  std::vector<Param> params;
  for (const Writer& w : WRITERS) {
    for (const Case& c : CASES) params.push_back({&w, &c});
  }
  return params;
}

class FilesOneRule : public ::testing::TestWithParam<Param> {};

TEST_P(FilesOneRule, EveryWriterKeepsLinksModesAndRefusals) {
  const Writer& w = *GetParam().writer;
  const Case& c = *GetParam().c;
  TempWorkDir dir;
  // The path the writer is given; a writer with a fixed name reaches a long one through
  // a link (which the rule follows).
  std::string path = w.fixed_path != nullptr ? w.fixed_path : "data/file";
  std::string end = c.end[0] != '\0' ? std::string("data/") + c.end : path;
  if (c.long_name) {
    end = "data/" + LONG_NAME;
    if (w.fixed_path == nullptr) path = end;
  }

  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    umask(CHILD_UMASK);
    w.prepare(path);
    c.plant(c.long_name ? end : path);
    if (c.long_name && w.fixed_path != nullptr) fs::create_symlink(LONG_NAME, path);
    if (c.disk_full) fill_the_disk();
    w.write(path);
    _exit(0);
  }
  bool hung = false;
  const int status = wait_or_kill(pid, HANG_SECONDS, &hung);
  ASSERT_FALSE(hung) << "the writer did not end (stuck on a pipe?)";
  ASSERT_TRUE(WIFEXITED(status)) << "the writer died: " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);

  struct stat st{};
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path << " is gone";
  EXPECT_EQ(S_ISLNK(st.st_mode), c.is_link || (c.long_name && w.fixed_path != nullptr));
  ASSERT_EQ(stat(end.c_str(), &st), 0) << end;
  if (c.mode == 0) {
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "what was not a regular file was replaced";
  } else {
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    const std::string text = read_file(end);
    if (c.outcome == WRITTEN) {
      EXPECT_TRUE(w.is_new(text)) << text;
    } else {
      EXPECT_EQ(text, OLD_TEXT);
    }
  }
  // No temporary file stays beside it.
  for (const auto& entry : fs::directory_iterator("data")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FilesOneRule, ::testing::ValuesIn(all_params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.writer->name) + "_" + info.param.c->name;
                         });

// The readers of what the player may have put anything at: a pipe is never waited on
// (a plain open would hold the start until someone writes to it), and a pipe, a folder
// or a device is no layout, settings file or ranking. Each reader says so its own way
// and the game goes on.
struct Reader {
  const char* name;
  const char* path;
  // Reads path; true when it refused the file as the game should.
  bool (*refuses)(const std::string& path);
};

const Reader READERS[] = {
    {"GameLayout", "data/block_01.dat",
     [](const std::string& path) {
       Stage* stage = stage_create(nullptr);
       stage_load_layout(stage, path.c_str());
       const bool empty = stage->block_count == 0;
       stage_destroy(stage);
       return empty;
     }},
    {"SetLayout", "set/block_01.dat",
     [](const std::string&) {
       StageSet set{};
       std::string error;
       return !stage_set_load_dir("set", &set, &error) &&
              error == "cannot read set/block_01.dat: not a regular file";
     }},
    {"EditorOpen", "stage.dat",
     [](const std::string& path) {
       setenv("SDL_VIDEODRIVER", "dummy", 1);
       if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
       Display* display = display_create(480, 272, 32);
       std::string error;
       return display != nullptr && editor_create(display, path, &error) == nullptr &&
              error.rfind("cannot read stage.dat: ", 0) == 0;
     }},
    {"Settings", "settings",
     [](const std::string& path) {
       Settings settings = settings_default();
       std::string error;
       return settings_load(path, &settings, &error) == SETTINGS_BAD &&
              error == "cannot read settings: not a regular file";
     }},
    {"Ranking", HISCORE_PATH,
     [](const std::string&) {
       GameFlow flow{};
       flow.hiscores.fill(9);
       hiscores_load(&flow);
       return flow.hiscores == Hiscores{};
     }},
    {"SetRanking", "set-ranking",
     [](const std::string& path) {
       Hiscores table;
       table.fill(9);
       stage_set_ranking_load(path, &table);
       return table == Hiscores{};
     }},
    {"StagePictures", STAGEPIC_PATH,
     [](const std::string&) {
       StagePictures pictures;
       for (auto& entry : pictures) entry.fill('x');
       stage_pictures_load_file(pictures);
       for (const auto& entry : pictures)
         if (entry[0] != '\0') return false;
       return true;
     }},
    {"SoundList", "data/sounddat.lst",
     [](const std::string&) {
       setenv("SDL_AUDIODRIVER", "dummy", 1);
       if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
       sound_open();
       return sound_audio_ok() == 0;
     }},
};

TEST(FilesOneRuleReaders, APipeAFolderOrADeviceIsRefusedWithoutWaiting) {
  struct Plant {
    const char* name;
    void (*at)(const std::string& path);
  };
  const Plant plants[] = {
      {"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
      {"folder", [](const std::string& p) { fs::create_directories(p); }},
      {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Reader& r : READERS) {
    for (const Plant& plant : plants) {
      SCOPED_TRACE(std::string(r.name) + " " + plant.name);
      TempWorkDir dir;
      fs::create_directories("set");
      plant.at(r.path);
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        _exit(r.refuses(r.path) ? 0 : 1);
      }
      bool hung = false;
      const int status = wait_or_kill(pid, HANG_SECONDS, &hung);
      ASSERT_FALSE(hung) << "the reader did not end (stuck on a pipe?)";
      ASSERT_TRUE(WIFEXITED(status)) << "the reader died: " << status;
      EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused as it should be";
    }
  }
}

}  // namespace
