// A stage layout as plain data, with its two written forms: the layout file's text (24
// lines of 8 characters, the format the stage loader reads) and the stage code (the same
// lines joined by '.', short enough for a link). Pure: no files, no SDL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int LAYOUT_COLUMNS = 24;  // lines of the file, right-hand column first
constexpr int LAYOUT_CELLS = 8;     // characters of a line, top cell first
constexpr int LAYOUT_KIND_MAX = 9;  // a cell holds 0 (empty) or a block kind 1..9
// The loader reads a line in chunks of at most this many characters (its 255-byte
// buffer); a longer line goes on as the next column.
constexpr std::size_t LAYOUT_LINE_CHUNK = 254;
// No more than this many bytes of a file can reach the 24 columns.
constexpr std::size_t LAYOUT_TEXT_MAX_BYTES = LAYOUT_COLUMNS * LAYOUT_LINE_CHUNK;
// The longest code: 24 lines of 8 digits and the 23 dots between them.
constexpr std::size_t LAYOUT_CODE_MAX = LAYOUT_COLUMNS * (LAYOUT_CELLS + 1) - 1;

struct StageLayout {
  // cells[column][cell]: 0 empty, else the block kind.
  std::array<std::array<std::int8_t, LAYOUT_CELLS>, LAYOUT_COLUMNS> cells{};
};

// Reads layout text exactly as the stage loader does: any bytes are accepted, lines after
// the 24th and characters after the 8th are ignored, a NUL ends its line's cells, and
// every character other than '1'..'9' leaves its cell empty.
StageLayout layout_parse_text(const char* data, std::size_t size);
// The standard file: 24 lines of 8 characters '0'..'9', each ended by '\n'.
std::string layout_format_text(const StageLayout& layout);
// True when text is byte for byte the standard form of the layout it holds.
bool layout_text_is_standard(const char* data, std::size_t size);

// Reads a stage code: up to 24 lines of up to 8 characters '0'..'9', joined by '.';
// lines and cells left off are empty. Returns false with a one-line reason in error for
// an empty code, any other character, a 25th line or a 9th character in a line; out is
// changed only on success.
[[nodiscard]] bool layout_parse_code(const char* code, std::size_t size, StageLayout* out,
                                     std::string* error);
// The shortest code of the layout: each line without its trailing '0's, without the
// trailing empty lines; "0" for a stage without blocks.
std::string layout_format_code(const StageLayout& layout);
