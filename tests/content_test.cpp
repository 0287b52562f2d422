// Checks the committed game content: every picture, layout and sound the game
// reads loads, has the size the game assumes, and the sprite sheet has art at
// every rectangle the game draws from.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stage/stage.h"
#include "test_support.h"

namespace {

std::string repo(const std::string& relative) { return std::string(ZELQ_SOURCE_DIR) + "/" + relative; }

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface load(const std::string& path) { return Surface(IMG_Load(path.c_str())); }

Uint8 alpha_at(SDL_Surface* s, int x, int y) {
  const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r, g, b, a;
  SDL_GetRGBA(pixel, s->format, &r, &g, &b, &a);
  return a;
}

struct Rect {
  const char* what;
  int x, y, w, h;
};

// Every rectangle the game takes from the sprite sheet.
std::vector<Rect> sheet_rects() {
  std::vector<Rect> r = {
      {"block shadow", 240, 0, 16, 32},     {"paddle still", 472, 32, 24, 56},
      {"paddle up 0", 448, 32, 24, 56},     {"paddle up 1", 424, 32, 24, 56},
      {"paddle down 0", 400, 32, 24, 56},   {"paddle down 1", 376, 32, 24, 56},
      {"ball 0", 468, 96, 12, 12},          {"ball 1", 452, 96, 12, 12},
      {"ball 2", 436, 96, 12, 12},          {"large ball 10", 480, 128, 32, 32},
      {"large ball 11", 448, 128, 32, 32},  {"large ball 12", 416, 128, 32, 32},
      {"ball stock icon", 486, 96, 10, 10}, {"score item", 496, 112, 16, 16},
      {"top border", 32, 496, 472, 8},      {"bottom border", 32, 504, 472, 8},
      {"right border", 504, 240, 8, 272},   {"score label", 448, 256, 16, 64},
      {"ball label", 432, 256, 16, 48},     {"ranking heading", 448, 320, 16, 80},
      {"stage banner", 368, 256, 32, 80},   {"clear banner", 400, 256, 32, 202},
      {"game over banner", 176, 256, 32, 170}, {"title logo", 228, 256, 76, 192},
      {"start prompt", 208, 256, 16, 185},
  };
  for (int k = 1; k <= 9; ++k) r.push_back({"block", 512 - 16 * k, 0, 16, 32});
  for (int d = 0; d <= 9; ++d) r.push_back({"digit", 464, 256 + 16 * d, 16, 14});
  for (int i = 0; i < 5; ++i) r.push_back({"rank label", 432, 304 + 32 * i, 16, 32});
  for (int n = 1; n <= 10; ++n) r.push_back({"stage number", 336 - 32 * ((n - 1) / 5), 256 + 32 * ((n - 1) % 5), 32, 32});
  return r;
}

}  // namespace

TEST(Content, SpriteSheetHasArtWithTransparencyAtEveryRectangleTheGameUses) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  Surface sheet = load(repo("data/parts00.png"));
  ASSERT_NE(sheet, nullptr) << IMG_GetError();
  EXPECT_GE(sheet->w, 512);
  EXPECT_GE(sheet->h, 512);
  ASSERT_EQ(sheet->format->BitsPerPixel, 32);
  ASSERT_NE(sheet->format->Amask, 0u) << "the sheet needs an alpha channel";
  // The rotated drawing path reads rows as exactly four bytes per pixel apart.
  EXPECT_EQ(sheet->pitch, sheet->w * 4);

  SDL_LockSurface(sheet.get());
  for (const Rect& r : sheet_rects()) {
    int opaque = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) opaque += alpha_at(sheet.get(), x, y) > 0;
    EXPECT_GT(opaque, r.w * r.h / 10) << r.what << " at (" << r.x << ", " << r.y << ") is (nearly) empty";
  }
  // Unused parts of the sheet stay clear, so the sheet is not one opaque slab.
  EXPECT_EQ(alpha_at(sheet.get(), 0, 0), 0);
  SDL_UnlockSurface(sheet.get());
}

// The game turns a large ball by its heading, taking the picture as pointing to
// the right at no rotation: its trail must lie to the left of its centre.
TEST(Content, LargeBallsPointToTheRight) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  Surface sheet = load(repo("data/parts00.png"));
  ASSERT_NE(sheet, nullptr);
  SDL_LockSurface(sheet.get());
  for (int src_x : {480, 448, 416}) {
    double behind = 0, ahead = 0, mass = 0, vertical = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        double a = alpha_at(sheet.get(), src_x + x, 128 + y);
        if (x < 8) behind += a;
        if (x >= 24) ahead += a;
        mass += a;
        vertical += a * (y + 0.5);
      }
    ASSERT_GT(mass, 0);
    EXPECT_GT(behind, 2 * ahead) << "large ball at x " << src_x << " does not trail to the left";
    EXPECT_NEAR(vertical / mass, 16.0, 1.0) << "large ball at x " << src_x << " is not centred across its path";
  }
  SDL_UnlockSurface(sheet.get());
}

TEST(Content, FullScreenPicturesLoadAtTheirSizes) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  std::vector<std::string> stage_pictures = read_lines(repo("data/stagepic.dat"));
  ASSERT_EQ(stage_pictures.size(), 10u);

  struct Picture {
    std::string path;
    int min_w, min_h;
  };
  std::vector<Picture> pictures = {
      {"data/title01.png", 512, 272}, {"ending01.png", 512, 512}, {"data/ending02.png", 512, 512}};
  for (const std::string& p : stage_pictures) pictures.push_back({p, 512, 256});
  for (const Picture& p : pictures) {
    Surface s = load(repo(p.path));
    ASSERT_NE(s, nullptr) << p.path << ": " << IMG_GetError();
    EXPECT_GE(s->w, p.min_w) << p.path;
    EXPECT_GE(s->h, p.min_h) << p.path;
  }
}

// The ending of a set or a code is the main stages' ending with other words for what the
// run cleared: the two pictures differ only where the panel (stored turned, at x 92,
// y 272, its rows running right to left) holds its first two lines of words, and there
// they do differ.
TEST(Content, SetEndingDiffersFromTheMainOneOnlyInThePanelsFirstWords) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  Surface main_ending = load(repo("ending01.png"));
  Surface set_ending = load(repo("data/ending02.png"));
  ASSERT_NE(main_ending, nullptr);
  ASSERT_NE(set_ending, nullptr);
  ASSERT_EQ(main_ending->w, set_ending->w);
  ASSERT_EQ(main_ending->h, set_ending->h);
  ASSERT_EQ(main_ending->format->BytesPerPixel, set_ending->format->BytesPerPixel);
  const int bpp = main_ending->format->BytesPerPixel;
  // The panel is 420 rows tall as seen; its lines of words start at row 58, 22 apart,
  // and the bricks under the second line are the same in both.
  constexpr int PANEL_X = 92, PANEL_Y = 272, PANEL_ROWS = 420, PANEL_W = 240;
  constexpr int WORDS_FIRST_ROW = 58 - 4, WORDS_LAST_ROW = 58 + 22 + 22 - 1;
  int differ = 0, outside = 0;
  for (int y = 0; y < main_ending->h; ++y) {
    for (int x = 0; x < main_ending->w; ++x) {
      const auto* a = static_cast<const Uint8*>(main_ending->pixels) + y * main_ending->pitch + x * bpp;
      const auto* b = static_cast<const Uint8*>(set_ending->pixels) + y * set_ending->pitch + x * bpp;
      if (std::memcmp(a, b, static_cast<std::size_t>(bpp)) == 0) continue;
      ++differ;
      const int panel_row = PANEL_ROWS - 1 - (x - PANEL_X);
      const bool in_words = y >= PANEL_Y && y < PANEL_Y + PANEL_W && panel_row >= WORDS_FIRST_ROW &&
                            panel_row <= WORDS_LAST_ROW;
      outside += !in_words;
    }
  }
  EXPECT_GT(differ, 200) << "the words differ";
  EXPECT_EQ(outside, 0) << "nothing but the words differs";
}

TEST(Content, LayoutsAreTenFieldsOfBlocksGrowingDenser) {
  std::vector<int> counts;
  for (int n = 1; n <= 10; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "data/block_%02d.dat", n);
    std::vector<std::string> lines = read_lines(repo(name));
    EXPECT_LE(lines.size(), 24u) << name;
    int blocks = 0;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.size(), 8u) << name << ": every line is one full column of eight cells";
      for (char c : line.substr(0, 8)) {
        EXPECT_TRUE(c >= '0' && c <= '9') << name << " has '" << c << "'";
        blocks += c >= '1' && c <= '9';
      }
    }
    EXPECT_GT(blocks, 0) << name;
    counts.push_back(blocks);
  }
  EXPECT_LT(counts.front(), counts.back()) << "the first stage should be lighter than the last";
}

// The game rewrites this file after every run, so only its shape is fixed: five
// positive scores, highest first.
TEST(Content, HiScoreTableIsFiveScoresHighestFirst) {
  std::vector<std::string> lines = read_lines(repo("data/hiscore.dat"));
  ASSERT_EQ(lines.size(), 5u);
  int previous = 1 << 30;
  for (const std::string& line : lines) {
    int v = std::atoi(line.c_str());
    EXPECT_GT(v, 0) << line;
    EXPECT_LE(v, previous);
    previous = v;
  }
}

// The starting ranking is for players to enter: a first run that clears stage 1, even
// with one ball in play (one score item per block), scores at least the stage's block
// values, and that must reach the fifth entry. The top entry needs more than half of
// the best run the bot has played (14,750).
TEST(Content, StartingRankingIsWithinReachOfAFirstRun) {
  Stage* stage = stage_create(nullptr);
  ASSERT_NE(stage, nullptr);
  std::FILE* f = std::fopen(repo("data/block_01.dat").c_str(), "r");
  ASSERT_NE(f, nullptr);
  stage_read_layout(stage, f);
  std::fclose(f);
  int stage1_one_ball = 0;
  for (int i = 0; i < stage->block_count; ++i) stage1_one_ball += stage->blocks[i].value;
  stage_destroy(stage);
  std::vector<std::string> lines = read_lines(repo("data/hiscore.dat"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_GT(stage1_one_ball, 0);
  EXPECT_LE(std::atoi(lines[4].c_str()), stage1_one_ball) << "clearing stage 1 must enter the ranking";
  EXPECT_GT(std::atoi(lines[0].c_str()), 14750 / 2) << "the top entry should need most of a full run";
  EXPECT_LE(std::atoi(lines[0].c_str()), 14750) << "the top entry should be within the bot's best run";
}

TEST(Content, EverySoundTheListNamesLoadsAndEffectsAreShort) {
  SdlSession sdl(SDL_INIT_AUDIO);
  ASSERT_TRUE(sdl.ok());
  ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
  std::array<bool, 12> music{};
  std::array<bool, 7> effects{};
  for (const std::string& line : read_lines(repo("data/sounddat.lst"))) {
    if (line.size() <= 5 || (line[0] != 'M' && line[0] != 'S')) continue;
    int number = (line[1] - '0') * 100 + (line[2] - '0') * 10 + (line[3] - '0');
    std::string path = repo(line.substr(5));
    if (line[0] == 'M') {
      ASSERT_TRUE(number >= 1 && number <= 11) << line;
      Mix_Music* m = Mix_LoadMUS(path.c_str());
      EXPECT_NE(m, nullptr) << line << ": " << Mix_GetError();
      if (m != nullptr) Mix_FreeMusic(m);
      music[number] = m != nullptr;
    } else {
      ASSERT_TRUE(number >= 1 && number <= 6) << line;
      Mix_Chunk* c = Mix_LoadWAV(path.c_str());
      ASSERT_NE(c, nullptr) << line << ": " << Mix_GetError();
      double seconds = c->alen / 4.0 / 22050.0;  // device format: 16-bit stereo
      EXPECT_LE(seconds, 0.6) << line;
      EXPECT_GT(seconds, 0.03) << line;
      Mix_FreeChunk(c);
      effects[number] = true;
    }
  }
  for (int m = 1; m <= 11; ++m) EXPECT_TRUE(music[m]) << "music " << m;
  for (int e = 1; e <= 6; ++e) EXPECT_TRUE(effects[e]) << "effect " << e;
  Mix_CloseAudio();
}

TEST(Content, WholeContentFitsInTwelveMegabytes) {
  std::uintmax_t total = std::filesystem::file_size(repo("ending01.png"));
  for (const auto& entry : std::filesystem::directory_iterator(repo("data")))
    if (entry.is_regular_file()) total += entry.file_size();
  EXPECT_LE(total, 12u * 1024 * 1024);
}
