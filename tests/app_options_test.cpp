// The command line, the settings file and how they combine with the desktop's size into
// the view the game opens and the view keys change.
#include "app/desktop.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/user_folders.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/input.h"
#include "test_support.h"

namespace {

Options parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zelq-block");
  return options_parse(static_cast<int>(args.size()), args.data());
}

TEST(Options, GoodCommandLines) {
  struct Case {
    std::vector<const char*> args;
    OptionsAction action;
    int turn, scale, fullscreen;
  };
  const int U = OPTION_UNSET;
  const Case cases[] = {
      {{}, OPTIONS_RUN, U, U, U},
      {{"--upright", "--scale", "2"}, OPTIONS_RUN, VIEW_UPRIGHT, 2, U},
      {{"--upright", "--scale=max", "--fullscreen"}, OPTIONS_RUN, VIEW_UPRIGHT, OPTION_SCALE_MAX, 1},
      {{"--upright", "--landscape", "--fullscreen", "--window"}, OPTIONS_RUN, VIEW_LANDSCAPE, U, 0},
      {{"--scale", "8", "--scale", "1"}, OPTIONS_RUN, U, 1, U},
      {{"--upright", "--help", "--bogus"}, OPTIONS_HELP, VIEW_UPRIGHT, U, U},
      {{"--version"}, OPTIONS_VERSION, U, U, U},
      {{"--keys"}, OPTIONS_KEYS, U, U, U},
      {{"--landscape", "--print-paths", "--bogus"}, OPTIONS_PATHS, VIEW_LANDSCAPE, U, U},
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.turn, c.turn);
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.fullscreen, c.fullscreen);
  }
}

TEST(Options, BadCommandLinesNameTheFault) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--turn"}, "unknown option \"--turn\""},
      {{"upright"}, "unknown option \"upright\""},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "bad --scale \"0\""},
      {{"--scale", "9"}, "bad --scale \"9\""},
      {{"--scale", "2x"}, "bad --scale \"2x\""},
      {{"--scale="}, "bad --scale \"\""},
      {{"--scale", "-1"}, "bad --scale \"-1\""},
      {{"--music"}, "--music needs a value: 0 to 100"},
      {{"--music", "101"}, "bad --music \"101\": give 0 to 100"},
      {{"--effects=-5"}, "bad --effects \"-5\""},
      {{"--effects", "5%"}, "bad --effects \"5%\""},
      {{"--music="}, "bad --music \"\""},
      {{"--musical"}, "unknown option \"--musical\""},
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    EXPECT_EQ(o.action, OPTIONS_ERROR) << c.says;
    EXPECT_NE(std::string(o.error.data()).find(c.says), std::string::npos) << o.error.data();
  }
}

// What a settings text makes of the record, and how many lines it had to skip or keep
// unread; the rest of the file always counts.
TEST(Settings, EveryGoodLineCountsAndBadOnesAreSkippedAlone) {
  struct Case {
    std::string text;
    ViewTurn turn;
    int scale, fullscreen, music, effects, mute;
    int messages;          // lines named in the messages
    const char* says = "";  // part of the messages
  };
  const Case cases[] = {
      {"", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 0},
      {"# only a comment\n\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 0},
      {"view upright\nscale 3\nfullscreen yes\n", VIEW_UPRIGHT, 3, 1, 100, 100, 0, 0},
      {"  scale\t8  \r\nview landscape", VIEW_LANDSCAPE, 8, 0, 100, 100, 0, 0},
      {"fullscreen no\nview upright\nview landscape\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 0},
      {"music 30\neffects 0\nmute yes\n", VIEW_LANDSCAPE, 1, 0, 30, 0, 1, 0},
      {"music 100\neffects 7\nmute no\n", VIEW_LANDSCAPE, 1, 0, 100, 7, 0, 0},
      {"music 30\nmusic 40\n", VIEW_LANDSCAPE, 1, 0, 40, 100, 0, 0},  // the later line counts
      {"music 101\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 1, "line 1 \"music 101\" skipped: give \"music 0..100\""},
      {"music -1\neffects 1000\neffects 5x\nmusic\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 4, "line 4"},
      {"mute 1\nmute yes\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 1, 1, "give \"mute yes|no\""},
      {"view sideways\nscale 2\n", VIEW_LANDSCAPE, 2, 0, 100, 100, 0, 1, "line 1"},
      {"scale 9\nview upright\n", VIEW_UPRIGHT, 1, 0, 100, 100, 0, 1, "give \"scale 1..8\""},
      {"scale 0\nscale 33\nscale\nfullscreen 1\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 4},
      {"colour red\nscale 4\n", VIEW_LANDSCAPE, 4, 0, 100, 100, 0, 1, "\"colour red\" is not a setting this version knows"},
      {"viewupright\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 1},
      {std::string("view upright\0\nscale 2\n", 22), VIEW_LANDSCAPE, 2, 0, 100, 100, 0, 1, "is not text"},
      {"\xff\xfe\x01\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 1},
      {"view upright extra\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 1},
      {"key left a\nkey jump b\nkey right a\nkey up notakey\nmusic 50\n", VIEW_LANDSCAPE, 1, 0, 50, 100, 0, 3,
       "line 2 \"key jump b\" skipped: unknown action"},
      {"key right a\nkey left a\n", VIEW_LANDSCAPE, 1, 0, 100, 100, 0, 1, "already bound to right by line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings got{VIEW_UPRIGHT, 7, 1};
    std::string messages;
    ASSERT_TRUE(settings_parse(c.text.data(), c.text.size(), &got, &messages));
    EXPECT_EQ(got.turn, c.turn);
    EXPECT_EQ(got.scale, c.scale);
    EXPECT_EQ(got.fullscreen, c.fullscreen);
    EXPECT_EQ(got.sound.music, c.music);
    EXPECT_EQ(got.sound.effects, c.effects);
    EXPECT_EQ(got.sound.mute, c.mute);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), c.messages) << messages;
    EXPECT_NE(messages.find(c.says), std::string::npos) << messages;
  }
  const std::string huge(SETTINGS_MAX_BYTES + 1, '#');
  Settings got{VIEW_UPRIGHT, 7, 1};
  std::string messages;
  EXPECT_FALSE(settings_parse(huge.data(), huge.size(), &got, &messages));
  EXPECT_EQ(got.scale, 7);  // a refused text leaves the record alone
  EXPECT_NE(messages.find("longer than"), std::string::npos);
}

TEST(Settings, KeyLinesChangeTheKeysTheRestKeepTheirs) {
  const std::string text = "key launch a\nkey left q\nkey pause escape\npad mute 9\n";
  Settings got{};
  std::string messages;
  ASSERT_TRUE(settings_parse(text.data(), text.size(), &got, &messages));
  EXPECT_NE(messages.find("line 3"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Escape always quits"), std::string::npos) << messages;
  EXPECT_EQ(keymap_key(got.keymap, SDLK_a, KMOD_NONE, VIEW_LANDSCAPE).buttons, BTN_1);
  EXPECT_EQ(keymap_key(got.keymap, SDLK_z, KMOD_NONE, VIEW_LANDSCAPE).buttons, 0u);
  EXPECT_EQ(keymap_key(got.keymap, SDLK_q, KMOD_NONE, VIEW_UPRIGHT).buttons, BTN_UP);
  EXPECT_EQ(keymap_key(got.keymap, SDLK_c, KMOD_NONE, VIEW_LANDSCAPE).buttons, BTN_3);  // unbound: today's
  EXPECT_EQ(keymap_key(got.keymap, SDLK_p, KMOD_NONE, VIEW_LANDSCAPE).requests, INPUT_REQ_PAUSE);
  EXPECT_EQ(keymap_key(got.keymap, SDLK_ESCAPE, KMOD_NONE, VIEW_LANDSCAPE).quit, 1);
  EXPECT_EQ(keymap_pad_button(got.keymap, 9, VIEW_LANDSCAPE).requests, INPUT_REQ_MUTE);
}

TEST(Settings, AnActionLeftWithNoKeyGetsOneLine) {
  const std::string text = "key right left\n";
  Settings got{};
  std::string messages;
  ASSERT_TRUE(settings_parse(text.data(), text.size(), &got, &messages));
  EXPECT_EQ(messages, "no key does \"left\" now: a \"key left KEY\" line gives it one\n");
}

// A save rewrites the game's own lines where they stand and keeps every other line,
// so that a newer version's settings and the player's keys survive it.
TEST(Settings, SaveKeepsEveryLineItDoesNotRewrite) {
  struct Case {
    std::string text;
    std::string want;  // after the view turns upright and the music goes to 70
  };
  const std::string known_tail = "fullscreen no\neffects 100\nmute no\n";
  const Case cases[] = {
      {"", "# zelq-block settings, rewritten by the game when the view or sound changes\n"
           "view upright\nscale 1\nfullscreen no\nmusic 70\neffects 100\nmute no\n"},
      {"# mine\nkey left a\ncolour red\nview landscape\nscale 2\n  music 30  \nfuture x y z\n",
       "# mine\nkey left a\ncolour red\nview upright\nscale 2\nmusic 70\nfuture x y z\n" + known_tail},
      {"view landscape\nview upright\nmusic 101\nkey jump b", "view upright\nmusic 70\nkey jump b\nscale 1\n" + known_tail},
      {"scale 2\r\nnew thing\r\n", "scale 2\nnew thing\r\nview upright\nfullscreen no\nmusic 70\neffects 100\nmute no\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s{};
    std::string messages;
    ASSERT_TRUE(settings_parse(c.text.data(), c.text.size(), &s, &messages));
    s.turn = VIEW_UPRIGHT;
    s.sound.music = 70;
    const std::string text = settings_format(s);
    EXPECT_EQ(text, c.want);
    // Read back: the same record, and formatting it again changes nothing.
    Settings back{};
    ASSERT_TRUE(settings_parse(text.data(), text.size(), &back, &messages));
    EXPECT_EQ(back.turn, s.turn);
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.sound, s.sound);
    EXPECT_EQ(keymap_describe(back.keymap), keymap_describe(s.keymap));
    EXPECT_EQ(settings_format(back), text);
  }
  // Unknown lines filling the file are never cut: the text grows past the limit, and
  // settings_save refuses it whole (below).
  std::string full;
  while (full.size() < SETTINGS_MAX_BYTES - 20) full += "unknown line\n";
  Settings s{};
  std::string messages;
  ASSERT_TRUE(settings_parse(full.data(), full.size(), &s, &messages));
  const std::string text = settings_format(s);
  EXPECT_EQ(text.substr(0, full.size()), full);
  EXPECT_NE(text.find("mute no\n"), std::string::npos);
}

// The player's own lines survive every save: a file near the limit keeps its key lines
// when the game's lines still fit, a file they do not fit in is left as it is with one
// line saying why, and lines added by hand while the game runs stay.
TEST(Settings, ASaveNeverDropsALineItRead) {
  TempWorkDir dir;
  const std::string path = (dir.path() / "settings").string();
  const std::string comment = "#" + std::string(3956, 'c') + "\n";  // 3,957 characters and its end
  const std::string keys = "key left a\nkey right d\n";
  write_file(path, comment + keys);
  Settings got{};
  std::string error;
  ASSERT_EQ(settings_load(path, &got, &error), SETTINGS_LOADED) << error;
  const std::string described = keymap_describe(got.keymap);
  got.sound.music = 90;  // the music key
  ASSERT_TRUE(settings_save(path, got, &error)) << error;
  const std::string saved = read_file(path);
  EXPECT_EQ(saved.substr(0, comment.size() + keys.size()), comment + keys);
  Settings again{};
  ASSERT_EQ(settings_load(path, &again, &error), SETTINGS_LOADED) << error;
  EXPECT_EQ(keymap_describe(again.keymap), described);
  EXPECT_EQ(again.sound.music, 90);

  // No room for the game's own lines: refused, the file byte for byte as it was.
  // Built piece by piece: GCC 12's -Wrestrict misreads a literal + temporary string.
  std::string crowded = "#";
  crowded.append(4060, 'c');
  crowded += "\n";
  crowded += keys;
  write_file(path, crowded);
  ASSERT_EQ(settings_load(path, &got, &error), SETTINGS_LOADED) << error;
  got.sound.music = 80;
  EXPECT_FALSE(settings_save(path, got, &error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(read_file(path), crowded);

  // A line the player adds while the game runs is still there after the game's save.
  write_file(path, "key left a\nmusic 50\n");
  ASSERT_EQ(settings_load(path, &got, &error), SETTINGS_LOADED) << error;
  write_file(path, "key left a\nmusic 50\nkey right d\n# mine\n");
  got.sound.music = 40;
  ASSERT_TRUE(settings_save(path, got, &error)) << error;
  EXPECT_EQ(read_file(path), "key left a\nmusic 40\nkey right d\n# mine\n"
                             "view landscape\nscale 1\nfullscreen no\neffects 100\nmute no\n");
}

TEST(Settings, FormattedTextReadsBackAsTheSameRecord) {
  for (const Settings& s : {Settings{VIEW_UPRIGHT, 3, 0, {0, 100, 1}}, Settings{VIEW_LANDSCAPE, 8, 1, {45, 5, 0}}}) {
    const std::string text = settings_format(s);
    Settings back{};
    std::string messages;
    ASSERT_TRUE(settings_parse(text.data(), text.size(), &back, &messages)) << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(back.turn, s.turn);
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.fullscreen, s.fullscreen);
    EXPECT_EQ(back.sound, s.sound);
  }
}

TEST(Settings, PathFollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/x/cfg", "/home/p", "/x/cfg/zelq-block/settings"},
      {"/x/cfg/", "/home/p", "/x/cfg/zelq-block/settings"},
      {nullptr, "/home/p", "/home/p/.config/zelq-block/settings"},
      {"", "/home/p", "/home/p/.config/zelq-block/settings"},
      {"relative/cfg", "/home/p", "/home/p/.config/zelq-block/settings"},
      {nullptr, "/home/p/", "/home/p/.config/zelq-block/settings"},
      {nullptr, "/", "/.config/zelq-block/settings"},
      {nullptr, nullptr, ""},
      {"", "relative", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_path(c.xdg, c.home), c.path);
}

// What the launcher is told (--print-paths): the same rules for the data folder, and
// nothing at all when either folder is missing or could not be read back line by line.
TEST(Settings, PrintedFoldersFollowTheSameRules) {
  struct Case {
    const char* data;
    const char* config;
    const char* home;
    const char* text;   // "" when refused
  };
  const Case cases[] = {
      {nullptr, nullptr, "/home/p",
       "data=/home/p/.local/share/zelq-block\nsettings=/home/p/.config/zelq-block/settings\n"},
      {"/x/data/", "/x/cfg", "/home/p", "data=/x/data/zelq-block\nsettings=/x/cfg/zelq-block/settings\n"},
      {"relative", "", "/home/with space/",
       "data=/home/with space/.local/share/zelq-block\nsettings=/home/with space/.config/zelq-block/settings\n"},
      {"/x/data", "/x/cfg", nullptr, "data=/x/data/zelq-block\nsettings=/x/cfg/zelq-block/settings\n"},
      {nullptr, nullptr, "relative", ""},
      {"/x/data", nullptr, "", ""},
      {nullptr, nullptr, "/home/line\nbreak", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home != nullptr ? c.home : "(no HOME)");
    std::string text;
    std::string error;
    const bool told = user_folders_text(c.data, c.config, c.home, &text, &error);
    EXPECT_EQ(told, c.text[0] != '\0') << error;
    if (told) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_NE(error, "");
    }
  }
}

// Folders the game makes for the player's files are the player's alone, whatever the
// umask; folders already there keep their mode.
TEST(UserFolders, FreshFoldersArePrivateExistingOnesKeepTheirMode) {
  TempWorkDir dir;
  std::filesystem::create_directories("have");
  chmod("have", 0755);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    umask(0);
    _exit(make_user_folders((dir.path() / "have/new/deeper").string()) ? 0 : 1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct Want {
    const char* folder;
    mode_t mode;
  };
  for (const Want& w : {Want{"have", 0755}, Want{"have/new", 0700}, Want{"have/new/deeper", 0700}}) {
    struct stat st{};
    ASSERT_EQ(stat(w.folder, &st), 0) << w.folder;
    EXPECT_EQ(st.st_mode & 07777, w.mode) << w.folder;
  }
}

TEST(Settings, SaveReplacesTheFileWholeAndLoadReadsIt) {
  TempWorkDir dir;
  const std::string path = (dir.path() / "cfg" / "zelq-block" / "settings").string();
  Settings got{};
  std::string error;
  EXPECT_EQ(settings_load(path, &got, &error), SETTINGS_MISSING);
  ASSERT_TRUE(settings_save(path, Settings{VIEW_UPRIGHT, 2, 0}, &error)) << error;
  ASSERT_TRUE(settings_save(path, Settings{VIEW_LANDSCAPE, 4, 1}, &error)) << error;
  ASSERT_EQ(settings_load(path, &got, &error), SETTINGS_LOADED) << error;
  EXPECT_EQ(got.turn, VIEW_LANDSCAPE);
  EXPECT_EQ(got.scale, 4);
  EXPECT_EQ(got.fullscreen, 1);
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "cfg" / "zelq-block")) {
    EXPECT_EQ(e.path().filename(), "settings");
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // A bad line costs only itself, and its message names the file.
  write_file(path, "scale eleven\nview upright\n");
  got = Settings{VIEW_LANDSCAPE, 5, 0};
  EXPECT_EQ(settings_load(path, &got, &error), SETTINGS_LOADED);
  EXPECT_NE(error.find(path + ": line 1"), std::string::npos) << error;
  EXPECT_EQ(got.scale, 1);
  EXPECT_EQ(got.turn, VIEW_UPRIGHT);
  write_file(path, std::string(SETTINGS_MAX_BYTES + 1, '#'));
  EXPECT_EQ(settings_load(path, &got, &error), SETTINGS_BAD);
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(got.turn, VIEW_UPRIGHT);

  // A folder where the file should be: unreadable, and not replaceable.
  const std::string blocked = (dir.path() / "blocked").string();
  std::filesystem::create_directories(blocked);
  EXPECT_EQ(settings_load(blocked, &got, &error), SETTINGS_BAD);
  EXPECT_FALSE(settings_save(blocked, Settings{VIEW_UPRIGHT, 2, 0}, &error));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // A file where the folder should be.
  write_file("plain", "x");
  EXPECT_FALSE(settings_save((dir.path() / "plain" / "settings").string(), Settings{VIEW_UPRIGHT, 2, 0}, &error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// Saves in a child process under a condition set up there; returns what settings_save
// said (1 saved, 0 refused).
template <typename Setup>
int save_in_child(const std::string& path, Setup setup) {
  const pid_t pid = fork();
  if (pid == 0) {
    setup();
    std::string error;
    _exit(settings_save(path, Settings{VIEW_UPRIGHT, 8, 1}, &error) ? 1 : 0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Settings, ASaveThatCannotFinishLeavesTheOldFileAndNoTemporaryFile) {
  TempWorkDir dir;
  const std::string path = (dir.path() / "settings").string();
  std::string error;
  ASSERT_TRUE(settings_save(path, Settings{VIEW_LANDSCAPE, 2, 0}, &error)) << error;
  const std::string old = read_file(path);
  // A full disk: the new text cannot be written at all.
  EXPECT_EQ(save_in_child(path, fill_the_disk), 0);
  EXPECT_EQ(read_file(path), old);
  // A link planted where the temporary file was once named is neither followed nor in
  // the way.
  write_file("victim", "someone else's file\n");
  const std::string victim = (dir.path() / "victim").string();
  EXPECT_EQ(save_in_child(path, [&path, &victim] {
              const std::string old_temp = path + ".new-" + std::to_string(getpid());
              if (symlink(victim.c_str(), old_temp.c_str()) != 0) _exit(9);
            }), 1);
  EXPECT_EQ(read_file("victim"), "someone else's file\n");
  EXPECT_NE(read_file(path).find("scale 8\n"), std::string::npos);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    entries += name != "data" && name != "victim" && name.rfind("settings.new-", 0) != 0;
  }
  EXPECT_EQ(entries, 1) << "only the settings file beside what the test made";
}

Options run_options() { return Options{}; }

TEST(Desktop, CommandLineBeatsTheFileWhichBeatsTheDefaults) {
  const Settings file{VIEW_UPRIGHT, 2, 1};
  DesktopChoice c = desktop_choose(run_options(), nullptr, 1920, 1080);
  EXPECT_TRUE(view_is_identity(desktop_view(c)));  // nothing given: the design's window
  c = desktop_choose(run_options(), &file, 1920, 1080);
  EXPECT_EQ(c.turn, VIEW_UPRIGHT);
  EXPECT_EQ(c.scale, 2);
  EXPECT_EQ(c.fullscreen, 1);
  Options o = run_options();
  o.turn = VIEW_LANDSCAPE;
  o.fullscreen = 0;
  c = desktop_choose(o, &file, 1920, 1080);
  EXPECT_EQ(c.turn, VIEW_LANDSCAPE);
  EXPECT_EQ(c.scale, 2);  // from the file
  EXPECT_EQ(c.fullscreen, 0);
  o.turn = VIEW_UPRIGHT;
  o.scale = OPTION_SCALE_MAX;
  EXPECT_EQ(desktop_choose(o, &file, 1920, 1080).scale, 2);
  EXPECT_EQ(desktop_choose(o, &file, 3840, 2160).scale, 4);
  EXPECT_EQ(desktop_choose(o, &file, 0, 0).scale, 1);  // desktop unknown
  const View v = desktop_view(desktop_choose(o, &file, 3840, 2160));
  EXPECT_EQ(v.window_w, 1088);
  EXPECT_EQ(v.window_h, 1920);
}

// The editor opens at 2x at least where the desktop has room, whatever scale the game
// keeps, and a save keeps the game's scale unless the player changed it in the editor.
TEST(Desktop, TheEditorOpensAtTwiceTheSizeAtLeastAndKeepsTheGamesScale) {
  struct Case {
    const char* what;
    bool edit;
    std::int32_t option;  // --scale, or OPTION_UNSET
    std::int32_t file;    // the settings' scale
    int desktop_w, desktop_h;
    int shown, kept;
  };
  const int U = OPTION_UNSET;
  const Case cases[] = {
      {"the game keeps its scale 1", false, U, 1, 1920, 1080, 1, 1},
      {"the editor opens at 2", true, U, 1, 1920, 1080, 2, 1},
      {"a larger scale stays", true, U, 3, 1920, 1080, 3, 3},
      {"the desktop has no room for 2", true, U, 1, 800, 600, 1, 1},
      {"the desktop's size unknown", true, U, 1, 0, 0, 2, 1},
      {"--scale 1 is the player's word", true, 1, 2, 1920, 1080, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o = run_options();
    if (c.edit) o.edit_path = "stage.dat";
    o.scale = c.option;
    Settings file = settings_default();
    file.turn = VIEW_LANDSCAPE;
    file.scale = c.file;
    const DesktopChoice got = desktop_choose(o, &file, c.desktop_w, c.desktop_h);
    EXPECT_EQ(got.scale, c.shown);
    EXPECT_EQ(desktop_view(got).window_w, 480 * c.shown);
    EXPECT_EQ(desktop_settings(got, file).scale, c.kept) << "what a save keeps";
  }
  Options edit = run_options();
  edit.edit_path = "stage.dat";
  Settings one = settings_default();
  one.scale = 1;
  const DesktopChoice opened = desktop_choose(edit, &one, 1920, 1080);
  // A key that changes nothing that is shown keeps the game's scale; a scale key the player
  // pressed in the editor is the player's new choice.
  EXPECT_EQ(desktop_settings(desktop_apply(opened, INPUT_REQ_FULLSCREEN), one).scale, 1);
  EXPECT_EQ(desktop_settings(desktop_apply(opened, INPUT_REQ_SCALE_DOWN), one).scale, 1);
  EXPECT_EQ(desktop_settings(desktop_apply(opened, INPUT_REQ_SCALE_UP), one).scale, 3);
}

TEST(Options, SoundLevelsAndKeys) {
  struct Case {
    std::vector<const char*> args;
    OptionsAction action;
    int music, effects, mute;
  };
  const int U = OPTION_UNSET;
  const Case cases[] = {
      {{}, OPTIONS_RUN, U, U, U},
      {{"--music", "30"}, OPTIONS_RUN, 30, U, U},
      {{"--music=0", "--effects", "100", "--mute"}, OPTIONS_RUN, 0, 100, 1},
      {{"--effects=7", "--effects", "8"}, OPTIONS_RUN, U, 8, U},
      {{"--mute", "--keys", "--bogus"}, OPTIONS_KEYS, U, U, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const Options o = parse(c.args);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.music, c.music);
    EXPECT_EQ(o.effects, c.effects);
    EXPECT_EQ(o.mute, c.mute);
  }
}

TEST(Desktop, SoundOptionsBeatTheFileAndASaveKeepsTheFilesOtherLines) {
  Settings file{};
  const std::string text = "music 40\neffects 60\nmute yes\nkey left a\n";
  std::string messages;
  ASSERT_TRUE(settings_parse(text.data(), text.size(), &file, &messages));
  EXPECT_EQ(desktop_choose(run_options(), nullptr, 0, 0).sound, SoundLevels{});
  EXPECT_EQ(desktop_choose(run_options(), &file, 0, 0).sound, (SoundLevels{40, 60, 1}));
  Options o = run_options();
  o.music = 30;
  o.mute = 1;
  DesktopChoice c = desktop_choose(o, &file, 0, 0);
  EXPECT_EQ(c.sound, (SoundLevels{30, 60, 1}));
  o.effects = 0;
  EXPECT_EQ(desktop_choose(o, nullptr, 0, 0).sound, (SoundLevels{30, 0, 1}));
  c.sound.mute = 0;
  const std::string saved = settings_format(desktop_settings(c, file));
  EXPECT_EQ(saved, "music 30\neffects 60\nmute no\nkey left a\nview landscape\nscale 1\nfullscreen no\n");
}

// One rule for every windowed scale: never larger than the desktop, as the scale keys.
TEST(Desktop, AScaleLargerThanTheDesktopIsLoweredToTheLargestThatFits) {
  struct Case {
    const char* name;
    std::int32_t turn, scale, fullscreen;
    const Settings* file;
    int desktop_w, desktop_h;
    int expected;
  };
  const Settings up4{VIEW_UPRIGHT, 4, 0};
  const Case cases[] = {
      {"--scale 8, landscape on 1920x1080", VIEW_LANDSCAPE, 8, OPTION_UNSET, nullptr, 1920, 1080, 3},
      {"--scale 3, upright on 1920x1080", VIEW_UPRIGHT, 3, OPTION_UNSET, nullptr, 1920, 1080, 2},
      {"--scale 2 fits", VIEW_UPRIGHT, 2, OPTION_UNSET, nullptr, 1920, 1080, 2},
      {"exactly the desktop's size fits", VIEW_LANDSCAPE, 4, OPTION_UNSET, nullptr, 1920, 1088, 4},
      {"a remembered scale too", OPTION_UNSET, OPTION_UNSET, OPTION_UNSET, &up4, 1920, 1080, 2},
      {"the windowed scale of a fullscreen start", VIEW_LANDSCAPE, 5, 1, nullptr, 1920, 1080, 3},
      {"desktop unknown: as asked", VIEW_LANDSCAPE, 8, OPTION_UNSET, nullptr, 0, 0, 8},
      {"a desktop smaller than the picture keeps 1", VIEW_LANDSCAPE, 2, OPTION_UNSET, nullptr, 320, 240, 1},
      {"nothing given on a small desktop: the design's window", OPTION_UNSET, OPTION_UNSET, OPTION_UNSET, nullptr,
       320, 240, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = run_options();
    o.turn = c.turn;
    o.scale = c.scale;
    o.fullscreen = c.fullscreen;
    EXPECT_EQ(desktop_choose(o, c.file, c.desktop_w, c.desktop_h).scale, c.expected);
  }
}

TEST(Desktop, ViewKeysChangeTheChoice) {
  struct Case {
    const char* name;
    DesktopChoice from;
    std::uint32_t requests;
    ViewTurn turn;
    int scale, fullscreen;
  };
  const DesktopChoice up2{VIEW_UPRIGHT, 2, 0, 1920, 1080};
  const DesktopChoice land3{VIEW_LANDSCAPE, 3, 0, 1920, 1080};
  const Case cases[] = {
      {"turn to landscape keeps the scale", up2, INPUT_REQ_TURN, VIEW_LANDSCAPE, 2, 0},
      {"turn to upright lowers it to what fits", land3, INPUT_REQ_TURN, VIEW_UPRIGHT, 2, 0},
      {"up stops at the largest that fits", up2, INPUT_REQ_SCALE_UP, VIEW_UPRIGHT, 2, 0},
      {"up steps to the next that fits", {VIEW_LANDSCAPE, 2, 0, 1920, 1080}, INPUT_REQ_SCALE_UP, VIEW_LANDSCAPE, 3, 0},
      {"down", up2, INPUT_REQ_SCALE_DOWN, VIEW_UPRIGHT, 1, 0},
      {"down stops at 1", {VIEW_UPRIGHT, 1, 0, 1920, 1080}, INPUT_REQ_SCALE_DOWN, VIEW_UPRIGHT, 1, 0},
      {"up with the desktop unknown", {VIEW_UPRIGHT, 7, 0, 0, 0}, INPUT_REQ_SCALE_UP, VIEW_UPRIGHT, 8, 0},
      {"fullscreen on", up2, INPUT_REQ_FULLSCREEN, VIEW_UPRIGHT, 2, 1},
      {"scale keys do nothing in fullscreen", {VIEW_UPRIGHT, 2, 1, 1920, 1080}, INPUT_REQ_SCALE_DOWN, VIEW_UPRIGHT, 2, 1},
      {"pause is not a view key", up2, INPUT_REQ_PAUSE | INPUT_REQ_FOCUS_LOST, VIEW_UPRIGHT, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesktopChoice got = desktop_apply(c.from, c.requests);
    EXPECT_EQ(got.turn, c.turn);
    EXPECT_EQ(got.scale, c.scale);
    EXPECT_EQ(got.fullscreen, c.fullscreen);
  }
}

}  // namespace

namespace {

TEST(Options, InputOptionsTravelInTheSameRecord) {
  const Options o = parse({"--upright", "--record", "run.txt", "--no-mouse", "--scale", "2"});
  EXPECT_EQ(o.action, OPTIONS_RUN);
  EXPECT_EQ(o.turn, VIEW_UPRIGHT);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.input.record_path, "run.txt");
  EXPECT_TRUE(o.input.no_mouse);
}

TEST(Options, InputSourceOptions) {
  struct Case {
    std::vector<const char*> args;
    const char* record;
    const char* replay;
    bool no_mouse;
    const char* error;  // "" for a good command line
  };
  const char* edit_alone = "--edit plays nothing to record or replay: --record, --replay and --watch go without it";
  const char* one_stage = "--stages, --play-code and --edit go one at a time";
  const Case cases[] = {
      {{}, "", "", false, ""},
      {{"--record", "a.txt"}, "a.txt", "", false, ""},
      {{"--no-mouse", "--replay", "b"}, "", "b", true, ""},
      {{"--replay", "b", "--record", "c"}, "c", "b", false, ""},
      {{"--record", "--replay"}, "--replay", "", false, ""},  // a file may have any name
      {{"--record"}, "", "", false, "--record needs a file name"},
      {{"--replay", ""}, "", "", false, "--replay needs a file name"},
      {{"--record", "a", "--record", "b"}, "", "", false, "--record is given twice"},
      {{"--replay", "a", "--replay", "a"}, "", "", false, "--replay is given twice"},
      {{"--mouse"}, "", "", false, "unknown option \"--mouse\""},
      {{"replay.txt"}, "", "", false, "unknown option \"replay.txt\""},
      // The editor plays nothing to record: a recording given with it would be cut down
      // to an empty run. Every pair is refused in either order.
      {{"--edit", "s.dat", "--record", "r"}, "", "", false, edit_alone},
      {{"--record", "r", "--edit", "s.dat"}, "", "", false, edit_alone},
      {{"--replay", "r", "--edit", "s.dat"}, "", "", false, edit_alone},
      {{"--edit", "s.dat", "--play-code", "1"}, "", "", false, one_stage},
      {{"--play-code", "1", "--stages", "d"}, "", "", false, one_stage},
      {{"--replay", "r", "--play-code", "1", "--record", "c"}, "c", "r", false, ""},
      {{"--stages", "d", "--replay", "r"}, "", "r", false, ""},
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    if (c.error[0] != '\0') {
      EXPECT_EQ(o.action, OPTIONS_ERROR);
      EXPECT_STREQ(o.error.data(), c.error);
      continue;
    }
    EXPECT_EQ(o.action, OPTIONS_RUN);
    EXPECT_EQ(o.input.record_path, c.record);
    EXPECT_EQ(o.input.replay_path, c.replay);
    EXPECT_EQ(o.input.no_mouse, c.no_mouse);
  }
  // --help ends the reading, whatever input options came before it.
  EXPECT_EQ(parse({"--record", "a", "--help"}).action, OPTIONS_HELP);
}

TEST(Options, WatchAPlaceOrAFileAndTheDemo) {
  struct Case {
    std::vector<const char*> args;
    int place;
    const char* replay;
    int demo;
    const char* error;  // "" for a good command line
  };
  const int U = OPTION_UNSET;
  const char* edit_alone = "--edit plays nothing to record or replay: --record, --replay and --watch go without it";
  const char* code_no_ranking = "--play-code CODE keeps no ranking: --watch N needs a ranking's place";
  const Case cases[] = {
      {{}, 0, "", U, ""},
      {{"--watch", "1"}, 1, "", U, ""},
      {{"--watch", "5", "--stages", "mine"}, 5, "", U, ""},
      // A number past the places is a mistyped place, not a file; ./6 is the file.
      {{"--watch", "6"}, 0, "", U, "bad --watch \"6\": places are 1 to 5 (a file named so: ./6)"},
      {{"--watch", "0"}, 0, "", U, "bad --watch \"0\": places are 1 to 5 (a file named so: ./0)"},
      {{"--watch", "01"}, 0, "", U, "bad --watch \"01\": places are 1 to 5 (a file named so: ./01)"},
      {{"--watch", "./6"}, 0, "./6", U, ""},
      {{"--watch", "6.rec"}, 0, "6.rec", U, ""},
      {{"--watch", "run.txt", "--record", "again.txt"}, 0, "run.txt", U, ""},
      {{"--watch", "./3"}, 0, "./3", U, ""},
      {{"--demo"}, 0, "", 1, ""},
      {{"--demo", "--no-demo"}, 0, "", 0, ""},
      {{"--no-demo", "--demo"}, 0, "", 1, ""},
      {{"--watch"}, 0, "", U, "--watch needs a place 1 to 5 or a file name"},
      {{"--watch", "1", "--replay", "a"}, 0, "", U, "--replay and --watch go one at a time"},
      {{"--replay", "a", "--watch", "b"}, 0, "", U, "--replay and --watch go one at a time"},
      {{"--watch", "2", "--watch", "3"}, 0, "", U, "--replay and --watch go one at a time"},
      // The editor plays nothing to watch, whichever way the run is named, in either order.
      {{"--edit", "s.dat", "--watch", "1"}, 0, "", U, edit_alone},
      {{"--watch", "1", "--edit", "s.dat"}, 0, "", U, edit_alone},
      {{"--edit", "s.dat", "--watch", "run.txt"}, 0, "", U, edit_alone},
      // A code keeps no ranking to hold a place; its recording can still be watched.
      {{"--play-code", "1.11", "--watch", "1"}, 0, "", U, code_no_ranking},
      {{"--watch", "3", "--play-code", "1.11"}, 0, "", U, code_no_ranking},
      {{"--play-code", "1.11", "--watch", "run.txt"}, 0, "run.txt", U, ""},
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[c.args.size() - 1]);
    if (c.error[0] != '\0') {
      EXPECT_EQ(o.action, OPTIONS_ERROR);
      EXPECT_STREQ(o.error.data(), c.error);
      continue;
    }
    EXPECT_EQ(o.action, OPTIONS_RUN);
    EXPECT_EQ(o.watch_place, c.place);
    EXPECT_EQ(o.input.replay_path, c.replay);
    EXPECT_EQ(o.demo, c.demo);
  }
}

// The demo line is the player's or the launcher's: read, kept as written when the game
// has no choice of its own to save, and never added unasked.
TEST(Settings, TheDemoLineIsReadAndWrittenOnlyWhenChosen) {
  struct Case {
    std::string text;
    int demo;           // as read
    int chosen;         // what the save writes (-1: no choice)
    std::string saved;  // the settings file's text after the save, from its first line
  };
  const std::string game_lines = "view landscape\nscale 1\nfullscreen no\nmusic 100\neffects 100\nmute no\n";
  const Case cases[] = {
      {"", -1, -1, game_lines},
      {"", -1, 1, game_lines + "demo yes\n"},
      {"demo yes\n", 1, 1, "demo yes\n" + game_lines},
      {"demo no\nscale 1\n", 0, 0, "demo no\nscale 1\nview landscape\nfullscreen no\nmusic 100\neffects 100\nmute no\n"},
      {"demo maybe\n", -1, -1, "demo maybe\n" + game_lines},  // skipped, and kept as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s{};
    std::string messages;
    ASSERT_TRUE(settings_parse(c.text.data(), c.text.size(), &s, &messages));
    EXPECT_EQ(s.demo, c.demo);
    s.demo = c.chosen;
    std::string text = settings_format(s);
    if (c.text.empty()) text = text.substr(text.find('\n') + 1);  // past the header comment
    EXPECT_EQ(text, c.saved);
  }
  Settings s{};
  std::string messages;
  const std::string bad = "demo 1\n";
  ASSERT_TRUE(settings_parse(bad.data(), bad.size(), &s, &messages));
  EXPECT_NE(messages.find("give \"demo yes|no\""), std::string::npos) << messages;
}

// What the page keeps: the sound lines and the demo's choice, read back as they were.
TEST(Settings, ThePageKeepsTheSoundAndTheDemoItChose) {
  SoundLevels levels = settings_default().sound;
  levels.music = 40;
  levels.mute = 1;
  EXPECT_EQ(settings_page_lines(levels, -1), settings_sound_lines(levels)) << "no choice, no line";
  for (const int demo : {0, 1}) {
    const std::string text = settings_page_lines(levels, demo);
    Settings s{};
    std::string messages;
    ASSERT_TRUE(settings_parse(text.data(), text.size(), &s, &messages));
    EXPECT_EQ(messages, "");
    EXPECT_EQ(s.demo, demo);
    EXPECT_EQ(s.sound.music, 40);
    EXPECT_EQ(s.sound.mute, 1);
  }
}

}  // namespace
