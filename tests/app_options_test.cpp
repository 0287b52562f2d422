// The command line, the settings file and how they combine with the desktop's size into
// the view the game opens and the view keys change.
#include "app/desktop.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/user_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    EXPECT_EQ(o.action, OPTIONS_ERROR) << c.says;
    EXPECT_NE(std::string(o.error.data()).find(c.says), std::string::npos) << o.error.data();
  }
}

TEST(Settings, GoodAndBadFiles) {
  struct Case {
    std::string text;
    bool good;
    Settings want;  // when good
  };
  const Settings d = settings_default();
  const Case cases[] = {
      {"", true, d},
      {"# only a comment\n\n", true, d},
      {"view upright\nscale 3\nfullscreen yes\n", true, {VIEW_UPRIGHT, 3, 1}},
      {"  scale\t8  \r\nview landscape", true, {VIEW_LANDSCAPE, 8, 0}},
      {"fullscreen no\nview upright\nview landscape\n", true, {VIEW_LANDSCAPE, 1, 0}},
      {"view sideways\n", false, d},
      {"scale 9\n", false, d},
      {"scale 0\n", false, d},
      {"scale 33\n", false, d},
      {"scale\n", false, d},
      {"fullscreen 1\n", false, d},
      {"colour red\n", false, d},
      {"viewupright\n", false, d},
      {std::string("view upright\0\n", 14), false, d},
      {"\xff\xfe\x01\n", false, d},
      {"view upright extra\n", false, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings got{VIEW_UPRIGHT, 7, 1};
    const Settings before = got;
    std::string error;
    ASSERT_EQ(settings_parse(c.text.data(), c.text.size(), &got, &error), c.good) << error;
    const Settings want = c.good ? c.want : before;  // a bad file leaves the record alone
    EXPECT_EQ(got.turn, want.turn);
    EXPECT_EQ(got.scale, want.scale);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
    if (!c.good) {
      EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
  }
  const std::string huge(SETTINGS_MAX_BYTES + 1, '#');
  Settings got{};
  std::string error;
  EXPECT_FALSE(settings_parse(huge.data(), huge.size(), &got, &error));
}

TEST(Settings, FormattedTextReadsBackAsTheSameRecord) {
  for (const Settings s : {Settings{VIEW_UPRIGHT, 3, 0}, Settings{VIEW_LANDSCAPE, 8, 1}}) {
    const std::string text = settings_format(s);
    Settings back{};
    std::string error;
    ASSERT_TRUE(settings_parse(text.data(), text.size(), &back, &error)) << error;
    EXPECT_EQ(back.turn, s.turn);
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.fullscreen, s.fullscreen);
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

  write_file(path, "scale eleven\n");
  got = Settings{VIEW_UPRIGHT, 5, 0};
  EXPECT_EQ(settings_load(path, &got, &error), SETTINGS_BAD);
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(got.scale, 5);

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
  const Options bad = parse({"--replay"});
  EXPECT_EQ(bad.action, OPTIONS_ERROR);
  EXPECT_NE(std::string(bad.error.data()).find("--replay needs a file name"), std::string::npos);
}

}  // namespace
