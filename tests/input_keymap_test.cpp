// The player's key and gamepad bindings: the default table is today's keys, "key" and
// "pad" lines change it or are refused with a reason, the names are SDL's own, and the
// input module reads pushed key and button events through the table in both views.
#include "input/keymap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "input/input.h"
#include "test_support.h"

namespace {

bool apply(Keymap* map, const std::string& line, int number = 1, std::string* why = nullptr) {
  std::string error;
  const bool ok = keymap_apply_line(map, line.data(), line.data() + line.size(), number, &error);
  if (why != nullptr) *why = error;
  return ok;
}

KeyMeaning key(const Keymap& map, SDLKey sym, ViewTurn turn = VIEW_LANDSCAPE, SDLMod mod = KMOD_NONE) {
  return keymap_key(map, sym, mod, turn);
}

TEST(Keymap, DefaultTableIsTheGamesOwnKeys) {
  struct Case {
    SDLKey sym;
    SDLMod mod;
    std::uint32_t landscape, upright, requests;
    int quit;
  };
  const Case cases[] = {
      {SDLK_LEFT, KMOD_NONE, BTN_LEFT, BTN_UP, 0, 0},
      {SDLK_RIGHT, KMOD_NONE, BTN_RIGHT, BTN_DOWN, 0, 0},
      {SDLK_UP, KMOD_NONE, BTN_UP, BTN_RIGHT, 0, 0},
      {SDLK_DOWN, KMOD_NONE, BTN_DOWN, BTN_LEFT, 0, 0},
      {SDLK_z, KMOD_NONE, BTN_1, BTN_1, 0, 0},
      {SDLK_SPACE, KMOD_NONE, BTN_1, BTN_1, 0, 0},
      {SDLK_RETURN, KMOD_NONE, BTN_1, BTN_1, 0, 0},
      {SDLK_KP_ENTER, KMOD_NONE, BTN_1, BTN_1, 0, 0},
      {SDLK_x, KMOD_NONE, BTN_2, BTN_2, 0, 0},
      {SDLK_c, KMOD_NONE, BTN_3, BTN_3, 0, 0},
      {SDLK_v, KMOD_NONE, BTN_4, BTN_4, 0, 0},
      {SDLK_p, KMOD_NONE, 0, 0, INPUT_REQ_PAUSE, 0},
      {SDLK_PAUSE, KMOD_NONE, 0, 0, INPUT_REQ_PAUSE, 0},
      {SDLK_m, KMOD_NONE, 0, 0, INPUT_REQ_MUTE, 0},
      {SDLK_RETURN, KMOD_LALT, 0, 0, INPUT_REQ_FULLSCREEN, 0},
      {SDLK_F11, KMOD_NONE, 0, 0, INPUT_REQ_FULLSCREEN, 0},
      {SDLK_F10, KMOD_NONE, 0, 0, INPUT_REQ_TURN, 0},
      {SDLK_EQUALS, KMOD_NONE, 0, 0, INPUT_REQ_SCALE_UP, 0},
      {SDLK_KP_PLUS, KMOD_NONE, 0, 0, INPUT_REQ_SCALE_UP, 0},
      {SDLK_MINUS, KMOD_NONE, 0, 0, INPUT_REQ_SCALE_DOWN, 0},
      {SDLK_KP_MINUS, KMOD_NONE, 0, 0, INPUT_REQ_SCALE_DOWN, 0},
      {SDLK_RIGHTBRACKET, KMOD_NONE, 0, 0, INPUT_REQ_MUSIC_UP, 0},
      {SDLK_LEFTBRACKET, KMOD_NONE, 0, 0, INPUT_REQ_MUSIC_DOWN, 0},
      {SDLK_RIGHTBRACKET, KMOD_RSHIFT, 0, 0, INPUT_REQ_EFFECTS_UP, 0},
      {SDLK_LEFTBRACKET, KMOD_LSHIFT, 0, 0, INPUT_REQ_EFFECTS_DOWN, 0},
      {SDLK_ESCAPE, KMOD_NONE, 0, 0, 0, 1},
      {SDLK_q, KMOD_NONE, 0, 0, 0, 1},
      {SDLK_a, KMOD_NONE, 0, 0, 0, 0},
      {SDLK_F1, KMOD_NONE, 0, 0, 0, 0},
  };
  const Keymap map = keymap_default();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.sym << " mod " << c.mod);
    for (const ViewTurn turn : {VIEW_LANDSCAPE, VIEW_UPRIGHT}) {
      const KeyMeaning m = key(map, c.sym, turn, c.mod);
      EXPECT_EQ(m.buttons, turn == VIEW_LANDSCAPE ? c.landscape : c.upright);
      EXPECT_EQ(m.requests, c.requests);
      EXPECT_EQ(m.quit, c.quit);
    }
  }
  // Joystick button n is BTN_1 << n, as the design's joystick table says; others nothing.
  for (int button = 0; button < KEYMAP_PAD_BUTTONS; ++button) {
    const KeyMeaning m = keymap_pad_button(map, button, VIEW_UPRIGHT);
    EXPECT_EQ(m.buttons, button < JOY_BUTTON_COUNT ? BTN_1 << button : 0u) << button;
    EXPECT_EQ(m.requests, 0u);
  }
}

TEST(Keymap, LinesChangeTheTableOrAreRefusedWithAReason) {
  struct Case {
    const char* lines;  // applied in order, numbered from 1; the last one is judged
    bool ok;
    const char* reason;  // part of the refusal
  };
  const Case cases[] = {
      {"key left a", true, ""},
      {"key LEFT A", true, ""},
      {"  key\tfast  left_shift  ", true, ""},
      {"pad pause 9", true, ""},
      {"key launch z z z", true, ""},
      {"key mute m", true, ""},
      {"key jump a", false, "unknown action \"jump\""},
      {"key left notakey", false, "unknown key \"notakey\""},
      {"key left left shift", false, "unknown key \"shift\""},
      {"pad launch 32", false, "unknown button \"32\""},
      {"pad launch a", false, "unknown button \"a\""},
      {"pad launch -1", false, "unknown button"},
      {"key left", true, ""},  // left has no key then
      {"pad fast", true, ""},
      {"key", false, "give an action and its keys"},
      {"pad", false, "give an action and its buttons"},
      {"key left a b c d e f g h i", false, "more than 8 keys"},
      {"key pause escape", false, "Escape always quits"},
      {"key launch f10", false, "view or volume key"},
      {"key mute ]", false, "view or volume key"},
      {"key left a\nkey right a", false, "already bound to left by line 1"},
      {"pad left 3\npad right 3", false, "already bound to left by line 1"},
      {"key left a\nkey left b\nkey right a", true, ""},  // a later line for left let go of a
      {"key left a\nkey left a", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Keymap map = keymap_default();
    const std::string all = c.lines;
    std::size_t at = 0;
    int number = 0;
    std::string why;
    bool ok = true;
    Keymap before = map;
    while (at <= all.size()) {
      const std::size_t end = std::min(all.find('\n', at), all.size());
      before = map;
      ok = apply(&map, all.substr(at, end - at), ++number, &why);
      at = end + 1;
    }
    EXPECT_EQ(ok, c.ok) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    if (!ok) {
      EXPECT_EQ(keymap_describe(map), keymap_describe(before));  // a refused line changes nothing
    }
  }
}

TEST(Keymap, ALineReplacesItsActionsKeysAndTakesKeysFromDefaults) {
  Keymap map = keymap_default();
  ASSERT_TRUE(apply(&map, "key launch c a"));
  EXPECT_EQ(key(map, SDLK_a).buttons, BTN_1);
  EXPECT_EQ(key(map, SDLK_c).buttons, BTN_1);  // taken from fast
  EXPECT_EQ(key(map, SDLK_v).buttons, BTN_4);  // fast keeps its other key
  for (const SDLKey gone : {SDLK_z, SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER}) {
    EXPECT_EQ(key(map, gone).buttons, 0u) << gone;
  }
  EXPECT_EQ(key(map, SDLK_x).buttons, BTN_2);  // BTN_2 is not launch's own button
  EXPECT_EQ(key(map, SDLK_RETURN, VIEW_LANDSCAPE, KMOD_LALT).requests, INPUT_REQ_FULLSCREEN);
  ASSERT_TRUE(apply(&map, "key left q"));
  EXPECT_EQ(key(map, SDLK_q).quit, 0);  // Q moves the paddle now; Escape still quits
  EXPECT_EQ(key(map, SDLK_q, VIEW_UPRIGHT).buttons, BTN_UP);
  EXPECT_EQ(key(map, SDLK_LEFT).buttons, 0u);
  ASSERT_TRUE(apply(&map, "pad launch 5"));
  EXPECT_EQ(keymap_pad_button(map, 5, VIEW_LANDSCAPE).buttons, BTN_1);
  EXPECT_EQ(keymap_pad_button(map, 0, VIEW_LANDSCAPE).buttons, 0u);
  EXPECT_EQ(keymap_pad_button(map, 1, VIEW_LANDSCAPE).buttons, BTN_2);
  EXPECT_EQ(keymap_pad_button(map, 4, VIEW_LANDSCAPE).buttons, BTN_5);
  ASSERT_TRUE(apply(&map, "pad mute 12"));
  EXPECT_EQ(keymap_pad_button(map, 12, VIEW_LANDSCAPE).requests, INPUT_REQ_MUTE);
}

// A replay's keys ask for their speed, step and restart, unless a line gives the key to
// an action: then the action has it.
TEST(Keymap, ReplayKeysUnlessALineTakesThem) {
  Keymap map = keymap_default();
  struct Case {
    SDLKey sym;
    std::uint32_t requests;
  };
  const Case cases[] = {{SDLK_1, INPUT_REQ_SPEED_1}, {SDLK_2, INPUT_REQ_SPEED_2},   {SDLK_3, INPUT_REQ_SPEED_4},
                        {SDLK_4, INPUT_REQ_SPEED_8}, {SDLK_PERIOD, INPUT_REQ_STEP}, {SDLK_HOME, INPUT_REQ_RESTART}};
  for (const Case& c : cases) {
    const KeyMeaning m = key(map, c.sym, VIEW_UPRIGHT);
    EXPECT_EQ(m.requests, c.requests) << c.sym;
    EXPECT_EQ(m.buttons, 0u) << c.sym;
  }
  ASSERT_TRUE(apply(&map, "key launch 1 home"));
  EXPECT_EQ(key(map, SDLK_1).buttons, BTN_1);
  EXPECT_EQ(key(map, SDLK_1).requests, 0u);
  EXPECT_EQ(key(map, SDLK_HOME).buttons, BTN_1);
  EXPECT_EQ(key(map, SDLK_2).requests, INPUT_REQ_SPEED_2);
}

TEST(Keymap, DescriptionReadsBackAsTheSameBindings) {
  Keymap map = keymap_default();
  ASSERT_TRUE(apply(&map, "key fast left_shift world_7 \\", 2));
  ASSERT_TRUE(apply(&map, "pad pause 9", 3));
  const std::string text = keymap_describe(map);
  EXPECT_NE(text.find("key left left\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key launch z space return enter x\n"), std::string::npos) << text;
  // V presses BTN_4 and starts runs: a line for fast leaves it there.
  EXPECT_NE(text.find("key fast v left_shift world_7 \\\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad pause 9\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# quit: escape q\n"), std::string::npos) << text;
  Keymap back = keymap_default();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line[0] != '#') {
      EXPECT_TRUE(apply(&back, line)) << line;
    }
    at = end + 1;
  }
  for (int sym = 0; sym < SDLK_LAST; ++sym) {
    for (const ViewTurn turn : {VIEW_LANDSCAPE, VIEW_UPRIGHT}) {
      const KeyMeaning a = key(map, static_cast<SDLKey>(sym), turn);
      const KeyMeaning b = key(back, static_cast<SDLKey>(sym), turn);
      EXPECT_EQ(a.buttons, b.buttons) << sym;
      EXPECT_EQ(a.requests, b.requests) << sym;
      EXPECT_EQ(a.quit, b.quit) << sym;
    }
  }
}

// Applies the lines of text (comments skipped) to the default table.
Keymap map_of(const std::string& text) {
  Keymap map = keymap_default();
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    ++number;
    if (!line.empty() && line[0] != '#') {
      std::string why;
      EXPECT_TRUE(apply(&map, line, number, &why)) << line << ": " << why;
    }
    at = end + 1;
  }
  return map;
}

// Every key and pad button means the same in both tables, in both views.
void expect_same_meanings(const Keymap& want, const Keymap& got) {
  for (const ViewTurn turn : {VIEW_LANDSCAPE, VIEW_UPRIGHT}) {
    for (int sym = 0; sym < SDLK_LAST; ++sym) {
      const KeyMeaning a = key(want, static_cast<SDLKey>(sym), turn);
      const KeyMeaning b = key(got, static_cast<SDLKey>(sym), turn);
      EXPECT_EQ(a.buttons, b.buttons) << "key " << sym;
      EXPECT_EQ(a.requests, b.requests) << "key " << sym;
      EXPECT_EQ(a.quit, b.quit) << "key " << sym;
    }
    for (int button = 0; button < KEYMAP_PAD_BUTTONS; ++button) {
      const KeyMeaning a = keymap_pad_button(want, button, turn);
      const KeyMeaning b = keymap_pad_button(got, button, turn);
      EXPECT_EQ(a.buttons, b.buttons) << "pad " << button;
      EXPECT_EQ(a.requests, b.requests) << "pad " << button;
    }
  }
}

// What --keys prints, fed back as settings, gives the same bindings: the default table
// (X stays BTN_2, pad button 4 stays BTN_5) and tables changed in the ways players do.
TEST(Keymap, KeysOutputReadsBackAsTheSameButtons) {
  const char* const settings[] = {
      "",
      "key launch w space",
      "key launch x",
      "key fast x\nkey launch v",
      "key right left",
      "key left\nkey pause\npad launch\npad fast",
      "pad launch 4 9\npad fast 0",
      "pad launch\npad fast 1",
      "key fast left_shift world_7 \\\npad pause 9\nkey up q\nkey mute c",
      "key launch z\nkey launch a",
      // A later line for the same action lets go of keys an earlier one took: each goes
      // back to what it did, since no line can unbind a key.
      "key left v q\nkey left v return",
      "key down q w\nkey down left right p",
      "key launch a x\nkey launch a",
      "pad launch 2 5\npad launch 2 7",
      "key left z\nkey launch w\nkey left a",
      "key left m\nkey left a",
      "pad left 6\npad left 9",
  };
  for (const char* text : settings) {
    SCOPED_TRACE(text);
    const Keymap map = map_of(text);
    const std::string described = keymap_describe(map);
    SCOPED_TRACE(described);
    const Keymap back = map_of(described);
    expect_same_meanings(map, back);
    EXPECT_EQ(keymap_describe(back), described);
  }
  const Keymap defaults = keymap_default();
  EXPECT_EQ(key(map_of(keymap_describe(defaults)), SDLK_x).buttons, BTN_2);
  EXPECT_EQ(keymap_pad_button(map_of(keymap_describe(defaults)), 4, VIEW_LANDSCAPE).buttons, BTN_5);
}

// A later line for an action lets go of the keys an earlier one gave it. One whose usual
// meaning no line takes away (Q quits, X and V press buttons of their own, pad buttons 1
// and 3 to 7) goes back to it, since "--keys" cannot show such a key doing nothing; any
// other is left with nothing, as "--keys" shows by its action's line.
TEST(Keymap, ALaterLineGivesBackKeysNoLineCanUnbind) {
  struct Case {
    const char* settings;
    SDLKey sym;
    KeyMeaning want;
  };
  const Case cases[] = {
      {"key left v q\nkey left v return", SDLK_q, {0, 0, 1}},
      {"key left v q\nkey left v return", SDLK_v, {BTN_LEFT, 0, 0}},
      {"key left v q\nkey left v return", SDLK_RETURN, {BTN_LEFT, 0, 0}},
      {"key left a x\nkey left a", SDLK_x, {BTN_2, 0, 0}},
      {"key launch a x\nkey launch a", SDLK_x, {BTN_2, 0, 0}},
      {"key fast v\nkey fast c", SDLK_v, {BTN_4, 0, 0}},
      {"key left x\nkey launch w\nkey left a", SDLK_x, {BTN_2, 0, 0}},
      {"key left z\nkey left a", SDLK_z, {0, 0, 0}},
      {"key left m\nkey left a", SDLK_m, {0, 0, 0}},
      {"key left a\nkey left b", SDLK_a, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const KeyMeaning got = key(map_of(c.settings), c.sym);
    EXPECT_EQ(got.buttons, c.want.buttons);
    EXPECT_EQ(got.requests, c.want.requests);
    EXPECT_EQ(got.quit, c.want.quit);
  }
  EXPECT_EQ(keymap_pad_button(map_of("pad launch 2 5\npad launch 2 7"), 5, VIEW_LANDSCAPE).buttons, BTN_6);
  EXPECT_EQ(keymap_pad_button(map_of("pad left 6\npad left 9"), 6, VIEW_LANDSCAPE).buttons, BTN_7);
}

// A line that takes an action's last key leaves it with none: --keys shows it empty, the
// player hears of it, and binding launch leaves the other run-starting buttons alone.
TEST(Keymap, AnActionLeftWithNoKeyIsShownEmptyAndSaid) {
  const Keymap defaults = keymap_default();
  EXPECT_EQ(keymap_unbound(defaults), "");
  const Keymap moved = map_of("key right left");
  EXPECT_EQ(key(moved, SDLK_LEFT).buttons, BTN_RIGHT);
  const std::string described = keymap_describe(moved);
  EXPECT_NE(described.find("key left\n"), std::string::npos) << described;
  EXPECT_NE(described.find("key right left\n"), std::string::npos) << described;
  EXPECT_EQ(keymap_unbound(moved), "no key does \"left\" now: a \"key left KEY\" line gives it one\n");
  EXPECT_EQ(keymap_unbound(map_of("key left\nkey mute")),
            "no key does \"left\" now: a \"key left KEY\" line gives it one\n"
            "no key does \"mute\" now: a \"key mute KEY\" line gives it one\n");

  // Starting a run is any of BTN_1..BTN_4: after "key launch w space" X, C and V still start one.
  const Keymap launch = map_of("key launch w space");
  EXPECT_EQ(key(launch, SDLK_w).buttons, BTN_1);
  EXPECT_EQ(key(launch, SDLK_SPACE).buttons, BTN_1);
  EXPECT_EQ(key(launch, SDLK_z).buttons, 0u);
  EXPECT_EQ(key(launch, SDLK_x).buttons, BTN_2);
  EXPECT_EQ(key(launch, SDLK_c).buttons, BTN_3);
  EXPECT_EQ(key(launch, SDLK_v).buttons, BTN_4);
  EXPECT_EQ(keymap_pad_button(map_of("pad launch 9"), 1, VIEW_LANDSCAPE).buttons, BTN_2);
}

TEST(Keymap, KeyNamesAreSdlsOwn) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  // SDL names keys only once its video is up.
  ASSERT_NE(SDL_SetVideoMode(8, 8, 32, 0), nullptr);
  int named = 0;
  for (int sym = 0; sym < SDLK_LAST; ++sym) {
    std::string sdl_name = SDL_GetKeyName(static_cast<SDLKey>(sym));
    const char* ours = key_name(static_cast<SDLKey>(sym));
    if (sdl_name == "unknown key") {
      EXPECT_EQ(ours, nullptr) << sym;
      continue;
    }
    for (char& c : sdl_name) c = c == ' ' ? '_' : c;
    ASSERT_NE(ours, nullptr) << sym;
    EXPECT_EQ(ours, sdl_name);
    SDLKey back = SDLK_UNKNOWN;
    ASSERT_TRUE(key_from_name(ours, ours + std::strlen(ours), &back)) << ours;
    EXPECT_EQ(back, sym) << ours;
    ++named;
  }
  EXPECT_GT(named, 200);
  SDLKey sym = SDLK_UNKNOWN;
  for (const char* bad : {"", "world_96", "world_", "f16", "leftshift", "left shift"}) {
    EXPECT_FALSE(key_from_name(bad, bad + std::strlen(bad), &sym)) << bad;
  }
}

}  // namespace
