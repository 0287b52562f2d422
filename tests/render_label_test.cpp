// A set's name on its title: asked for only while the title of a set or a code is up,
// drawn along the bottom of the shown picture in the view layer (so the frame and the
// sprite table never change), in a font read back here pixel by pixel against the
// glyphs it should show.
#include "app/set_label.h"
#include "flow/stage_set.h"
#include "render/display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render_helpers.h"
#include "test_support.h"

namespace {

// The glyphs the cases below use, as the player should see them ('#' ink).
const std::map<char, std::vector<std::string>>& expected_glyphs() {
  static const std::map<char, std::vector<std::string>> glyphs = {
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
      {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
      {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
      {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
      {'?', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},  // the font lacks it
  };
  return glyphs;
}

// The words as seven rows of font pixels, one blank column between glyphs.
std::vector<std::string> expected_art(const std::string& words) {
  std::vector<std::string> rows(7);
  for (std::size_t g = 0; g < words.size(); ++g) {
    const auto found = expected_glyphs().find(words[g]);
    const std::vector<std::string> glyph = found != expected_glyphs().end() ? found->second : expected_glyphs().at('?');
    for (int y = 0; y < 7; ++y) rows[y] += (g > 0 ? "." : "") + glyph[y];
  }
  return rows;
}

// What the window shows in the label's box, read back as font pixels (white '#', black
// '.'); the view reads the way the window lies, so the box is read straight.
std::vector<std::string> shown_art(SDL_Surface* window, const SDL_Rect& box, int unit, std::size_t glyphs,
                                   int* stray) {
  const Uint32 white = SDL_MapRGB(window->format, 255, 255, 255);
  const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
  *stray = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      const Uint32 p = get_pixel(window, x, y);
      *stray += p != white && p != black;
    }
  }
  std::vector<std::string> rows(7);
  const int width = static_cast<int>(glyphs) * 6 - 1;
  for (int fy = 0; fy < 7; ++fy) {
    for (int fx = 0; fx < width; ++fx) {
      rows[fy] += get_pixel(window, box.x + (2 + fx) * unit, box.y + (2 + fy) * unit) == white ? '#' : '.';
    }
  }
  return rows;
}

TEST(SetLabel, ShowsTheNameInCapitalsAPlaceholderForWhatTheFontLacksAndCutsToFit) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  struct Case {
    const char* what;
    View view;
    const char* text;
    const char* shown;  // the glyphs the player should read
  };
  const Case cases[] = {
      {"plain", view_windowed(VIEW_UPRIGHT, 1), "SET: QX-9_.", "SET: QX-9_."},
      {"lowercase", view_windowed(VIEW_UPRIGHT, 1), "SET: qx-9_.", "SET: QX-9_."},
      {"lowercase x is a capital, not the replay marker's", view_default(), "SET: x", "SET: X"},
      {"a character the font lacks", view_windowed(VIEW_UPRIGHT, 1), "SET: Q#X", "SET: Q?X"},
      {"a byte past ASCII", view_default(), "SET: Q\xc3\xa9", "SET: Q??"},
      {"a long name, upright: 21 glyphs fit across 272 pixels", view_windowed(VIEW_UPRIGHT, 2),
       "SET: QXQXQXQXQXQXQXQXQXQXQXQXQXQXQX", "SET: QXQXQXQXQXQXQ..."},
      {"the same name fits across a landscape picture", view_default(),
       "SET: QXQXQXQXQXQXQXQXQXQXQXQXQXQXQX", "SET: QXQXQXQXQXQXQXQXQXQXQXQXQXQXQX"},
      {"a longer one, landscape: 38 glyphs", view_windowed(VIEW_LANDSCAPE, 2),
       "SET: QXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQXQX",
       "SET: QXQXQXQXQXQXQXQXQXQXQXQXQXQXQX..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display* display = display_create_with_view(480, 272, 32, c.view);
    ASSERT_NE(display, nullptr);
    SDL_Surface* picture = make_opaque(FRAME_WIDTH, FRAME_HEIGHT, 40, 90, 160);
    sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0})->image = picture;
    display_present(display);
    const std::vector<Uint32> before = pixels_of(display->window);

    display_set_label(display, c.text);
    display_request_repaint(display);
    display_present(display);
    SDL_Surface* window = display->window;
    const View& v = display->view;
    const SDL_Rect box = view_label_rect(v, c.text, v.turn);
    const int unit = 2 * v.scale;
    const std::string shown = c.shown;
    int stray = 0;
    EXPECT_EQ(shown_art(window, box, unit, shown.size(), &stray), expected_art(shown));
    EXPECT_EQ(stray, 0) << "the box is all the label's own";
    EXPECT_EQ(box.w, static_cast<int>(shown.size() * 6 + 3) * unit);
    // Inside the picture with room to spare, as far above its bottom as a notice is below its top.
    const ViewPoint size = view_picture_size(v.turn, v.scale);
    EXPECT_GE(box.x, v.picture_x + 2 * unit);
    EXPECT_LE(box.x + box.w, v.picture_x + size.x - 2 * unit);
    EXPECT_EQ(box.y + box.h, v.picture_y + size.y - 8 * unit);
    // Nothing else of the picture changed.
    int changed = 0;
    for (int y = 0; y < window->h; ++y) {
      for (int x = 0; x < window->w; ++x) {
        const bool in = x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
        changed += !in && get_pixel(window, x, y) != before[static_cast<std::size_t>(y * window->w + x)];
      }
    }
    EXPECT_EQ(changed, 0);
    // Taken away, the picture is exactly as it was.
    display_set_label(display, "");
    display_present(display);
    EXPECT_EQ(pixels_of(display->window), before);
    display_destroy(display);
    SDL_FreeSurface(picture);
  }
}

// The page turns the landscape window upright with CSS: its label, turned with the
// window, is the desktop upright view's pixel for pixel, also while the frame changes
// under it; and while paused, where the pause word is written the view's own way, the
// label itself is.
TEST(SetLabel, ThePagesUprightLabelIsTheDesktopUprightViews) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  SDL_Surface* first = make_opaque(FRAME_WIDTH, FRAME_HEIGHT, 40, 90, 160);
  SDL_Surface* second = make_opaque(FRAME_WIDTH, FRAME_HEIGHT, 160, 40, 90);
  constexpr const char* LABEL = "SET: level-pack_2";
  enum Moment { STILL, FRAME_CHANGED, PAUSED };
  auto shown_upright = [&](const View& view, int read_upright, Moment moment) {
    Display* display = display_create_with_view(480, 272, 32, view);
    EXPECT_NE(display, nullptr);
    std::vector<Uint32> upright;
    if (display == nullptr) return upright;
    display_set_read_upright(display, read_upright);
    Sprite* s = sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0});
    s->image = first;
    display_present(display);
    display_set_label(display, LABEL);
    display_present(display);
    if (moment == FRAME_CHANGED) {
      s->image = second;
      display_present(display);
    } else if (moment == PAUSED) {
      display_present_paused(display);
    }
    upright = pixels_read_upright(display->window, view.turn);
    display_destroy(display);
    return upright;
  };
  for (const Moment moment : {STILL, FRAME_CHANGED, PAUSED}) {
    SCOPED_TRACE(moment);
    const std::vector<Uint32> desktop = shown_upright(view_windowed(VIEW_UPRIGHT, 1), 0, moment);
    const std::vector<Uint32> page = shown_upright(view_default(), 1, moment);
    ASSERT_EQ(desktop.size(), page.size());
    const SDL_Rect box = view_label_rect(view_windowed(VIEW_UPRIGHT, 1), LABEL, VIEW_UPRIGHT);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < desktop.size(); ++i) {
      const int u = static_cast<int>(i % FRAME_HEIGHT), v = static_cast<int>(i / FRAME_HEIGHT);
      const bool in_label = u >= box.x && v >= box.y && u < box.x + box.w && v < box.y + box.h;
      if (moment == PAUSED && !in_label) continue;
      differ += desktop[i] != page[i];
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_NE(page, shown_upright(view_default(), 0, moment)) << "and not merely the picture without it";
  }
  SDL_FreeSurface(first);
  SDL_FreeSurface(second);
}

TEST(SetLabel, OnlyTheTitleOfASetOrACodeSaysWhoseRankingItShows) {
  StageSet named{};
  named.count = 1;
  named.name = "my_set";
  StageSet code{};
  code.count = 1;
  GameFlow* flow = gameflow_create_bare(nullptr);
  ASSERT_NE(flow, nullptr);
  TitleDemo demo{};
  RunSwitch run{};
  run.flow = flow;
  struct Case {
    const char* what;
    const StageSet* set;
    int state;
    int demo_playing;
    const char* label;
  };
  const Case cases[] = {
      {"a set's title", &named, FLOW_TITLE, 0, "SET: my_set"},
      {"its start delay", &named, FLOW_TITLE_LEAVE, 0, "SET: my_set"},
      {"its stages", &named, FLOW_STAGE_PLAY, 0, ""},
      {"its ending", &named, FLOW_ENDING, 0, ""},
      {"a demo over its title", &named, FLOW_TITLE, 1, ""},
      {"a code's title", &code, FLOW_TITLE, 0, CODE_LABEL},
      {"the game's own title", nullptr, FLOW_TITLE, 0, ""},
  };
  for (const Case& c : cases) {
    flow->set = c.set;
    flow->state = c.state;
    demo.playing = c.demo_playing;
    run.demo = &demo;
    EXPECT_EQ(set_label(&run), c.label) << c.what;
  }
  run.flow = nullptr;
  EXPECT_EQ(set_label(&run), "");
  EXPECT_EQ(set_label(nullptr), "");
  flow->set = nullptr;
  gameflow_destroy(flow);
}

}  // namespace
