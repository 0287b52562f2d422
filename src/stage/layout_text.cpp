// The layout's text and code forms; both are read into and written from one StageLayout.
#include "stage/layout_text.h"

#include <cstring>

namespace {

// Converts layout text and stage codes to and from a StageLayout, keeping no state between calls.
// Text parsing takes any bytes and turns unusable ones into empty cells, while code parsing stops
// at the first bad one with a reason. Both writers go through digit_of, so a kind outside 1..9 is
// written as '0' in either form.
int kind_of(char c) { return c >= '1' && c <= '9' ? c - '0' : 0; }

char digit_of(std::int8_t kind) {
  return kind >= 1 && kind <= LAYOUT_KIND_MAX ? static_cast<char>('0' + kind) : '0';
}

std::string quoted(char c) {
  if (c >= 0x21 && c <= 0x7e) return std::string("'") + c + "'";
  static constexpr char HEX[] = "0123456789abcdef";
  // Unsigned before the shift: a negative char would index in front of HEX.
  const auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + HEX[byte >> 4] + HEX[byte & 15];
}

}  // namespace

StageLayout layout_parse_text(const char* data, std::size_t size) {
  StageLayout layout;
  std::size_t at = 0;
  for (int column = 0; column < LAYOUT_COLUMNS && at < size; ++column) {
    // One read of the loader's line buffer: through the line end, or a full chunk.
    std::size_t length = 0;
    // The '\n' is counted in length, so at lands on the next line's start. A line of 300
    // characters fills one column from its first 254 and the next from the other 46.
    while (at + length < size && length < LAYOUT_LINE_CHUNK) {
      ++length;
      if (data[at + length - 1] == '\n') break;
    }
    for (std::size_t cell = 0; cell < LAYOUT_CELLS && cell < length; ++cell) {
      const char c = data[at + cell];
      // Only the cells stop here; at still moves past the whole chunk.
      if (c == '\0') break;  // the loader sees its text end here
      layout.cells[column][cell] = static_cast<std::int8_t>(kind_of(c));
    }
    at += length;
  }
  return layout;
}

std::string layout_format_text(const StageLayout& layout) {
  std::string text;
  text.reserve(LAYOUT_COLUMNS * (LAYOUT_CELLS + 1));
  for (const auto& column : layout.cells) {
    for (const std::int8_t kind : column) text += digit_of(kind);
    text += '\n';
  }
  return text;
}

bool layout_text_is_standard(const char* data, std::size_t size) {
  const std::string standard = layout_format_text(layout_parse_text(data, size));
  // Sizes are compared first, so memcmp never reads past either buffer.
  return size == standard.size() && std::memcmp(data, standard.data(), size) == 0;
}

bool layout_parse_code(const char* code, std::size_t size, StageLayout* out, std::string* error) {
  if (size == 0) {
    *error = "the stage code is empty";
    return false;
  }
  StageLayout layout;
  int column = 0;
  int cell = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = code[i];
    const std::string where = " at position " + std::to_string(i + 1);
    if (c == '.') {
      // A dot moves on one column, so 23 dots pass and a 24th fails. "12.3" puts 1 and 2 in column
      // 0 and 3 in column 1.
      if (++column >= LAYOUT_COLUMNS) {
        *error = "the stage code has more than " + std::to_string(LAYOUT_COLUMNS) + " lines";
        return false;
      }
      cell = 0;
    } else if (c >= '0' && c <= '9') {
      if (cell >= LAYOUT_CELLS) {
        *error = "line " + std::to_string(column + 1) + " of the stage code has more than " +
                 std::to_string(LAYOUT_CELLS) + " cells";
        return false;
      }
      layout.cells[column][cell++] = static_cast<std::int8_t>(c - '0');
    } else {
      *error = "the stage code has " + quoted(c) + where + "; only digits and '.' belong in it";
      return false;
    }
  }
  *out = layout;
  return true;
}

std::string layout_format_code(const StageLayout& layout) {
  std::string code;
  std::size_t kept = 0;  // code's length up to the last line that has a block
  for (int column = 0; column < LAYOUT_COLUMNS; ++column) {
    if (column > 0) code += '.';
    const auto& cells = layout.cells[column];
    int used = LAYOUT_CELLS;
    while (used > 0 && digit_of(cells[used - 1]) == '0') --used;
    for (int cell = 0; cell < used; ++cell) code += digit_of(cells[cell]);
    if (used > 0) kept = code.size();
  }
  // Drops the dots written for trailing empty lines. With blocks only in columns 0 and 2, "1..05"
  // is followed by 21 dots and kept is 5.
  code.resize(kept);
  // layout_parse_code refuses an empty code, whereas "0" reads back as an empty layout.
  return code.empty() ? std::string("0") : code;
}
