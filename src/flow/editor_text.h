// The stage editor's letters, "data/editor00.png": one cell per character of
// EDITOR_FONT_CHARS, stacked down the image, each cell EDITOR_GLYPH_W by EDITOR_GLYPH_H
// frame pixels and turned like the sheet, so a line of text runs down the frame (left to
// right for the player). The asset generator draws the image from these same values.
#pragma once

constexpr const char* EDITOR_FONT_CHARS = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?-.,:'/><*";
constexpr int EDITOR_GLYPH_W = 9;  // frame pixels across a line (the player's line height)
constexpr int EDITOR_GLYPH_H = 7;  // frame pixels along a line (the player's letter width)

// The cell of c in the image: lower-case letters take their capitals; a character the
// letters lack shows as a blank.
constexpr int editor_glyph_index(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; EDITOR_FONT_CHARS[i] != '\0'; ++i) {
    if (EDITOR_FONT_CHARS[i] == c) return i;
  }
  return 0;
}
