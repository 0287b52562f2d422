// The simulator's script reader, command line and event synthesis.
#include "input/input.h"
#include "sim_args.h"
#include "sim_events.h"
#include "input/input_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A failed parse is reported with its line and message but doesn't stop the test, because
// GoogleTest's ASSERT macros can't be used in a function that returns a value. The caller then
// goes on with whatever the script holds.
InputScript parse_ok(const std::string& text) {
  InputScript script;
  ScriptError error;
  EXPECT_TRUE(input_script_parse(text.data(), text.size(), &script, &error))
      << "line " << error.line << ": " << error.message;
  return script;
}

// One cursor carries the position from tick to tick. The result of each call is dropped on
// purpose, so a caller can ask for more ticks than the script has and see what the mask becomes
// past its end.
std::vector<std::uint32_t> masks_of(const InputScript& script, int ticks) {
  std::vector<std::uint32_t> out;
  ScriptCursor cursor;
  for (int i = 0; i < ticks; ++i) {
    // 99 is none of the masks the test expects, so a call that left the mask unwritten would show
    // up in the list.
    std::uint32_t mask = 99;
    input_script_next(script, &cursor, &mask);
    out.push_back(mask);
  }
  return out;
}

TEST(InputScript, ReadsCountsAndMasksInEveryNotation) {
  const InputScript s = parse_ok(
      "# title\n"
      "\n"
      "2 0x10\r\n"
      "  1\t0X1F  \n"
      "   # indented comment\n"
      "1 010\n"   // decimal ten, not octal eight
      "0 0x800\n"
      "1 0");     // last line without a line end
  // The title, the blank line and the indented comment make no step, but the line with count 0
  // does. The ticks are 2 + 1 + 1 + 0 + 1 = 5.
  ASSERT_EQ(s.steps.size(), 5u);
  EXPECT_EQ(s.total_ticks, 5);
  // The zero-count step's 0x800 must not appear at any tick. The fifth value is the last line's
  // own 0, and the final two are read past the end.
  EXPECT_EQ(masks_of(s, 7), (std::vector<std::uint32_t>{0x10, 0x10, 0x1f, 10, 0, 0, 0}));
}

TEST(InputScript, EmptyScriptHasNoTicksAndHoldsNothing) {
  const InputScript s = parse_ok("");
  EXPECT_EQ(s.total_ticks, 0);
  ScriptCursor cursor;
  // Starts nonzero so that the check below proves the mask is cleared even when the call returns
  // false.
  std::uint32_t mask = 5;
  EXPECT_FALSE(input_script_next(s, &cursor, &mask));
  EXPECT_EQ(mask, 0u);
}

TEST(InputScript, MalformedLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"1 0x10\n5\n", 2, "found 1 field"},
      {"1 2 3\n", 1, "found 3 fields"},
      {"\n\n-1 0x10\n", 3, "count \"-1\""},
      {"1.5 0\n", 1, "count \"1.5\""},
      {"0x10 1\n", 1, "count \"0x10\""},
      {"1 0x\n", 1, "mask \"0x\""},
      {"1 0x1g\n", 1, "mask \"0x1g\""},
      {"1 +5\n", 1, "mask \"+5\""},
      {"1 0x1000\n", 1, "bits outside 0xfff"},
      {"1 99999999999\n", 1, "mask \"99999999999\""},
      {"3000000000 0\n", 1, "count"},
      {"2000000000 0\n2000000000 0\n", 2, "longer than"},
      {"1 1#x\n", 1, "mask \"1#x\""},
      {"1 \x01\n", 1, "\\x01"},
  };
  for (const Case& c : cases) {
    InputScript script;
    ScriptError error;
    const std::string text = c.text;
    EXPECT_FALSE(input_script_parse(text.data(), text.size(), &script, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << " -> " << error.message;
  }
}

TEST(SimArgs, AcceptsTheFullCommandLine) {
  const char* argv[] = {"sim", "--data", "d", "--input", "in.txt", "--ticks", "500", "--sprites",
                        "--trace", "t.jsonl", "--shot", "10:a.bmp", "--shot", "3:b:c.bmp", "--bot",
                        "--stop-after-ending"};
  SimArgs args;
  std::string error;
  ASSERT_TRUE(sim_args_parse(16, argv, &args, &error)) << error;
  EXPECT_EQ(args.data_dir, "d");
  EXPECT_EQ(args.input_path, "in.txt");
  EXPECT_EQ(args.ticks, 500);
  EXPECT_TRUE(args.sprites);
  EXPECT_TRUE(args.bot);
  EXPECT_TRUE(args.stop_after_ending);
  EXPECT_EQ(args.trace_path, "t.jsonl");
  // Stops the test here on a wrong size, since the lines below index both elements. The shots stay
  // in command-line order, tick 10 before tick 3, and only the first colon splits a value:
  // "3:b:c.bmp" is tick 3 and path "b:c.bmp".
  ASSERT_EQ(args.shots.size(), 2u);
  EXPECT_EQ(args.shots[0].tick, 10);
  EXPECT_EQ(args.shots[0].path, "a.bmp");
  EXPECT_EQ(args.shots[1].tick, 3);
  EXPECT_EQ(args.shots[1].path, "b:c.bmp");
}

TEST(SimArgs, WeakerBotOptionsTakeTheirValues) {
  const char* argv[] = {"sim", "--data", "d", "--input", "i", "--bot", "--bot-miss", "256", "--bot-balls", "1"};
  SimArgs args;
  std::string error;
  ASSERT_TRUE(sim_args_parse(10, argv, &args, &error)) << error;
  EXPECT_EQ(args.bot_miss_px, 256);
  EXPECT_EQ(args.bot_balls, 1);
  const char* plain[] = {"sim", "--data", "d", "--input", "i", "--bot"};
  // The same args object is parsed into again, so these checks also hold the parser to resetting
  // it: 256, 1 and the input path "i" must not survive from the call before.
  ASSERT_TRUE(sim_args_parse(6, plain, &args, &error)) << error;
  EXPECT_EQ(args.bot_miss_px, 0) << "the bot's best play unless asked";
  EXPECT_EQ(args.bot_balls, 0) << "the bot's own number of balls unless asked";
  const char* no_script[] = {"sim", "--data", "d", "--bot", "--ticks", "40"};
  ASSERT_TRUE(sim_args_parse(6, no_script, &args, &error)) << error;
  EXPECT_EQ(args.input_path, "") << "no script: no buttons";
  EXPECT_EQ(args.ticks, 40);
}

TEST(SimArgs, RejectsBadCommandLinesWithAReason) {
  struct Case {
    std::vector<const char*> argv;
    const char* says;
  };
  // The numeric cases sit just outside their ranges: a miss of 257 where 256 is accepted above,
  // and 0 or 11 balls. Zero balls is the default when the option is absent, yet it can't be asked
  // for by name. A shot's tick starts at 1, and --data can't be repeated as --shot can.
  const Case cases[] = {
      {{"sim", "--input", "x"}, "--data DIR is required"},
      {{"sim", "--data", "d"}, "--ticks N is needed without --input FILE"},
      {{"sim", "--data", "d", "--bot"}, "--ticks N is needed without --input FILE"},
      {{"sim", "--data", "d", "--input"}, "--input needs a value"},
      {{"sim", "--data", "d", "--input", "x", "--frobnicate"}, "unknown argument"},
      {{"sim", "--data", "d", "--input", "x", "extra"}, "unknown argument \"extra\""},
      {{"sim", "--data", "d", "--input", "x", "--ticks", "-3"}, "--ticks \"-3\""},
      {{"sim", "--data", "d", "--input", "x", "--ticks", "12x"}, "--ticks \"12x\""},
      {{"sim", "--data", "d", "--input", "x", "--ticks", "99999999999"}, "--ticks"},
      {{"sim", "--data", "d", "--input", "x", "--shot", "a.bmp"}, "--shot \"a.bmp\""},
      {{"sim", "--data", "d", "--input", "x", "--shot", "0:a.bmp"}, "--shot \"0:a.bmp\""},
      {{"sim", "--data", "d", "--input", "x", "--shot", "5:"}, "--shot \"5:\""},
      {{"sim", "--data", "d", "--data", "e", "--input", "x"}, "--data given twice"},
      {{"sim", "--data", "", "--input", "x"}, "--data needs a non-empty value"},
      {{"sim", "--data", "d", "--input", "x", "--bot-miss", "257"}, "--bot-miss \"257\""},
      {{"sim", "--data", "d", "--input", "x", "--bot-balls", "0"}, "--bot-balls \"0\""},
      {{"sim", "--data", "d", "--input", "x", "--bot-balls", "11"}, "--bot-balls \"11\""},
  };
  for (const Case& c : cases) {
    SimArgs args;
    std::string error;
    EXPECT_FALSE(sim_args_parse(static_cast<int>(c.argv.size()), c.argv.data(), &args, &error))
        << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(SimEvents, MaskChangesBecomeKeyAndJoystickEvents) {
  // Each call fills the array from the front again, so only as many entries as it returns belong
  // to the latest change.
  SDL_Event ev[SIM_MAX_MASK_EVENTS];
  ASSERT_EQ(sim_mask_events(0x11, 0x11, ev), 0);

  // Up released, z pressed, c held throughout, joystick button 7 pressed.
  ASSERT_EQ(sim_mask_events(0x41 | 0x1, 0x50 | 0x800, ev), 3);
  // Only bits that differ make events, lowest bit first: 0x41 to 0x850 differ in 0x811, which is
  // bits 0, 4 and 11. Bit 6, set in both, makes none.
  EXPECT_EQ(ev[0].type, SDL_KEYUP);
  EXPECT_EQ(ev[0].key.keysym.sym, SDLK_UP);
  EXPECT_EQ(ev[0].key.state, SDL_RELEASED);
  EXPECT_EQ(ev[1].type, SDL_KEYDOWN);
  EXPECT_EQ(ev[1].key.keysym.sym, SDLK_z);
  EXPECT_EQ(ev[1].key.state, SDL_PRESSED);
  EXPECT_EQ(ev[2].type, SDL_JOYBUTTONDOWN);
  EXPECT_EQ(ev[2].jbutton.which, 0);
  EXPECT_EQ(ev[2].jbutton.button, 7);
  EXPECT_EQ(ev[2].jbutton.state, SDL_PRESSED);

  // Joystick buttons start at bit 8 with button 4, so bit 11 above was button 7.
  ASSERT_EQ(sim_mask_events(0x100, 0, ev), 1);
  EXPECT_EQ(ev[0].type, SDL_JOYBUTTONUP);
  EXPECT_EQ(ev[0].jbutton.button, 4);
  EXPECT_EQ(ev[0].jbutton.state, SDL_RELEASED);

  // Bits 0 to 7 in order; a changed order here would give recorded masks other keys.
  const SDLKey keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_z, SDLK_x, SDLK_c, SDLK_v};
  ASSERT_EQ(sim_mask_events(0, 0xff, ev), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ev[i].key.keysym.sym, keys[i]) << i;
}

// Through the game's own input module: what the script holds is what the game reads.
TEST(SimEvents, InputModuleSeesTheScriptedMasks) {
  // Declared first so that it is destroyed last, after input_close() has run.
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  input_open();
  // Covers a mask held for two ticks, a change of several bits, a full release, all twelve bits at
  // once, and a drop to a single bit that was already down.
  const std::uint32_t masks[] = {0x10, 0x10, 0x8c3, 0, 0xfff, 0x100};
  std::uint32_t held = 0;
  for (std::uint32_t m : masks) {
    ASSERT_EQ(sim_push_mask_events(held, m), 0);
    input_poll();
    EXPECT_EQ(input_held(0), m);
    // Pressed means down now and not on the tick before: the second 0x10 gives 0, 0xfff after 0
    // gives 0xfff, and 0x100 after 0xfff gives 0.
    EXPECT_EQ(input_pressed(0), m & ~held);
    // The next events are made from the difference to this mask, so it must follow what the input
    // module last saw.
    held = m;
  }
  input_close();
}

}  // namespace
