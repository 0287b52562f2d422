// The ten stage layouts and the starting ranking.
// A layout is written as the player sees it: each string is one row of the field
// from the top down, its characters the eight cells from left to right; the file
// stores one row per line in the same order. Digits 1..9 pick the block colour,
// '.' leaves the cell empty ('0' in the file).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets.h"

namespace {

constexpr int STAGES = 10;
constexpr int ROW_CELLS = 8;
constexpr int MAX_ROWS = 24;

using Layout = std::vector<std::string>;

// Stage 1: colour bands, an easy start.
Layout bands() {
  return {"........", "........", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666"};
}

Layout heart() {
  return {"........", "........", ".88..88.", "81188118", "89111118", "81111118", "81111118",
          ".811118.", ".811118.", "..8118..", "..8118..", "...88..."};
}

Layout smile() {
  return {"........", "..3333..", ".333333.", "33333333", "33.33.33", "33.33.33", "33333333",
          "83333338", "3.3333.3", "33....33", ".333333.", "..3333.."};
}

Layout diamonds() {
  return {"........", "...66...", "..6776..", ".672276.", "67233276", ".672276.", "..6776..", "3..66..3",
          "33....33", "3..44..3", "..4554..", ".451154.", "45188154", ".451154.", "..4554..", "...44..."};
}

Layout rocket() {
  return {"...99...", "3.9999..", "..9669.3", "..9669..", "..9999..", "..9119..", "..9999.3", ".199991.",
          "11999911", "11.99.11", "1..33..1", "3..23...", "..2332.3", "...22..."};
}

// Stage 6: thick chevrons pointing down at the paddle, a gap between the bands.
Layout chevrons() {
  Layout rows = {"........"};
  const char band_kind[] = {'8', '7', '6', '5', '4'};
  for (int r = 0; r < 15; ++r) {
    std::string row;
    for (int c = 0; c < ROW_CELLS; ++c) {
      int dist = c < 4 ? 3 - c : c - 4;
      int v = r + dist;  // equal along one chevron
      row += (v % 4 == 3) ? '.' : band_kind[(v / 4) % 5];
    }
    rows.push_back(row);
  }
  return rows;
}

Layout pine() {
  return {"9..33..9", "...33...", "...44...", "..4444..", "..4144..", ".444444.", "..4446..", ".444444.",
          "44844444", ".444444.", "44444444", "44344414", "44444444", "9..22..9", "...22...", ".222222."};
}

Layout castle() {
  return {"1......1", "6.6..6.6", "66666666", "66666666", ".663366.", ".663366.", ".666666.", "6.6666.6",
          "66666666", "66666666", "66699666", "66622666", "66622666", "99999999"};
}

// Stage 9: two framed squares of nested rings, joined by a dotted row.
Layout frames() {
  Layout rows;
  const char top[] = {'9', '7', '5', '3'};
  const char bottom[] = {'8', '6', '4', '2'};
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r < 8; ++r) {
      std::string row;
      for (int c = 0; c < ROW_CELLS; ++c) {
        int ring = std::min(std::min(r, 7 - r), std::min(c, 7 - c));
        row += half == 0 ? top[ring] : bottom[ring];
      }
      rows.push_back(row);
    }
    if (half == 0) rows.push_back("1.1..1.1");
  }
  return rows;
}

// Stage 10: a wall eighteen rows deep with the letter Z across it.
Layout emblem() {
  const Layout z = {"33333333", "33333333", ".....33.", "....33..", "....33..", "...33...",
                    "...33...", "..33....", "..33....", ".33.....", "33333333", "33333333"};
  Layout rows;
  for (int r = 0; r < 18; ++r) {
    std::string row;
    for (int c = 0; c < ROW_CELLS; ++c) {
      char back = r < 2 ? '9' : (r >= 16 ? '8' : (r < 9 ? '6' : '7'));
      int zr = r - 3;
      row += (zr >= 0 && zr < static_cast<int>(z.size()) && z[zr][c] == '3') ? '3' : back;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

bool write_layouts(const std::string& root) {
  const std::array<Layout, STAGES> stages = {bands(),  heart(), smile(),    diamonds(), rocket(),
                                             chevrons(), pine(), castle(), frames(),   emblem()};
  for (int s = 0; s < STAGES; ++s) {
    const Layout& rows = stages[s];
    if (rows.size() > MAX_ROWS) return false;
    std::string text;
    for (const std::string& row : rows) {
      if (row.size() != ROW_CELLS) return false;
      for (char ch : row) text += ch == '.' ? '0' : ch;
      text += '\n';
    }
    char name[64];
    std::snprintf(name, sizeof name, "/data/block_%02d.dat", s + 1);
    if (!write_text(root + name, text)) return false;
  }
  // The starting ranking, measured with the simulator's bot (README, "Starting ranking"):
  // the bot's best full run scores 14,750 and 11,990 after eight stages; a weaker bot
  // ends between 1,250 and 10,430; a run that clears stage 1 with one ball in play
  // has 480 (48 blocks, one 10-point item each). So the top entry needs most of a
  // strong run and any first run that clears stage 1 gets in.
  return write_text(root + "/data/hiscore.dat", "12000\n8000\n5000\n2000\n400\n");
}
