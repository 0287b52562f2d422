// The stage editor's letters, "data/editor00.png": one cell per character of
// EDITOR_FONT_CHARS, stacked down the image, each cell EDITOR_GLYPH_W by EDITOR_GLYPH_H
// frame pixels and turned like the sheet, so a line of text runs down the frame (left to
// right for the player). The asset generator draws the image from these same values.
#pragma once

#include <string>
#include <vector>

constexpr const char* EDITOR_FONT_CHARS = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?-.,:'/><*";
constexpr int EDITOR_GLYPH_W = 9;  // frame pixels across a line (the player's line height)
constexpr int EDITOR_GLYPH_H = 7;  // frame pixels along a line (the player's letter width)

// Below the letters, one more cell: the frame drawn round the cursor cell and round the
// kind picked in the palette, the size of a block (16 by 32 frame pixels), clear inside.
constexpr int editor_font_char_count() {
  int n = 0;
  while (EDITOR_FONT_CHARS[n] != '\0') ++n;
  return n;
}
constexpr int EDITOR_FRAME_W = 16;
constexpr int EDITOR_FRAME_H = 32;
constexpr int EDITOR_FRAME_Y = EDITOR_GLYPH_H * editor_font_char_count();
constexpr int EDITOR_FONT_IMAGE_W = EDITOR_FRAME_W > EDITOR_GLYPH_W ? EDITOR_FRAME_W : EDITOR_GLYPH_W;
constexpr int EDITOR_FONT_IMAGE_H = EDITOR_FRAME_Y + EDITOR_FRAME_H;

// The cell of c in the image: lower-case letters take their capitals; a character the
// letters lack shows as a blank.
constexpr int editor_glyph_index(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; EDITOR_FONT_CHARS[i] != '\0'; ++i) {
    if (EDITOR_FONT_CHARS[i] == c) return i;
  }
  return 0;
}

// text broken into lines of at most width characters, between words where a line would
// otherwise end inside one; a word longer than a line (a stage code) is broken where the
// line ends. The space a line is broken at is left out. width must be positive.
std::vector<std::string> editor_wrap(const std::string& text, int width);

// The editor's text, one entry per line: a status line, then the notice, then the code
// ("" for none of either), in at most max_lines lines of width characters. The status is
// one line: the file name in it is cut to its end behind ".." where it would not fit
// with suffix (" *  KIND 9"). The stage code is never cut: when "CODE " and the code do
// not fit below the status, the code goes without the word, and then without the
// status; the notice has the lines the code leaves, and is cut short where it runs out.
// width must be positive.
std::vector<std::string> editor_text_lines(const std::string& file_name, const std::string& suffix,
                                           const std::string& notice, const std::string& code, int width,
                                           int max_lines);
