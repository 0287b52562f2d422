// Stage codes and the layout's text form: both written forms read back as the layout
// they were written from, and the loader sees exactly what the formatter wrote.
#include "stage/layout_text.h"
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A layout from its lines of digits as the code would give them ("" an empty line).
StageLayout layout_of(const std::vector<std::string>& lines) {
  // Cells that no digit reaches have to be 0 from the start, so that "1" and "10000000" give the
  // same layout.
  StageLayout layout;
  // The indexes are not checked, so callers keep to LAYOUT_COLUMNS lines of at most LAYOUT_CELLS
  // digits.
  for (std::size_t column = 0; column < lines.size(); ++column) {
    for (std::size_t cell = 0; cell < lines[column].size(); ++cell) {
      layout.cells[column][cell] = static_cast<std::int8_t>(lines[column][cell] - '0');
    }
  }
  return layout;
}

// The separator stands only between lines, so an empty line shows as two separators in a row: "5",
// "" and "7" give "5..7".
std::string join(const std::vector<std::string>& lines, char sep) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += sep;
    out += lines[i];
  }
  return out;
}

bool same(const StageLayout& a, const StageLayout& b) { return a.cells == b.cells; }

}  // namespace

// Each case goes from layout to code and back, then from layout to text and back, and last through
// the stage loader, so that the two forms are also compared by the blocks they build.
TEST(StageCode, CodesAndLayoutsRoundTripBothWays) {
  const std::vector<std::string> full(LAYOUT_COLUMNS, "99999999");
  std::vector<std::string> sparse(LAYOUT_COLUMNS, "");
  // The last cell of the last line. Its zeros and the 23 empty lines before it must stay in the
  // code, since only their count tells where the block is.
  sparse[23] = "00000001";
  struct Case {
    const char* name;
    std::string code;        // the shortest code, as the formatter writes it
    StageLayout layout;
  };
  // The shortest code drops zeros at the end of a line and empty lines at the end of the code, but
  // keeps those in front of a block. A layout without blocks is written "0" because the parser
  // refuses an empty code.
  const std::vector<Case> cases = {
      {"short lines", "1.11.111", layout_of({"1", "11", "111"})},
      {"empty lines inside", "5..7", layout_of({"5", "", "7"})},
      {"leading empty lines", "..3", layout_of({"", "", "3"})},
      {"zeros inside a line stay", "1001.02", layout_of({"1001", "02"})},
      {"full 192-block stage", join(full, '.'), layout_of(full)},
      {"only the last cell", join(sparse, '.'), layout_of(sparse)},
      {"every kind", "12345678.9", layout_of({"12345678", "9"})},
      {"no blocks at all", "0", StageLayout{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout_format_code(c.layout), c.code);
    StageLayout read;
    std::string error;
    ASSERT_TRUE(layout_parse_code(c.code.data(), c.code.size(), &read, &error)) << error;
    EXPECT_TRUE(same(read, c.layout));
    // The text form carries the same layout, and the loader builds the same blocks.
    const std::string text = layout_format_text(c.layout);
    // The text form has a fixed size whatever the layout holds: 24 lines of 8 cells and a line
    // end, 216 bytes.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(LAYOUT_COLUMNS * (LAYOUT_CELLS + 1)));
    EXPECT_TRUE(layout_text_is_standard(text.data(), text.size()));
    EXPECT_TRUE(same(layout_parse_text(text.data(), text.size()), c.layout));
    auto from_text = std::make_unique<Stage>();
    auto from_code = std::make_unique<Stage>();
    // The stream reads straight from the string's memory, so text has to outlive it. The
    // const_cast is harmless because mode "r" never writes.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    stage_read_layout(from_text.get(), file);
    std::fclose(file);
    stage_fill_layout(from_code.get(), read);
    EXPECT_EQ(from_text->block_count, from_code->block_count);
    for (int k = 0; k < MAX_BLOCKS; ++k) {
      const Block& a = from_text->blocks[k];
      const Block& b = from_code->blocks[k];
      // Stops at the first difference, since one shifted block would make the rest of the table
      // differ as well.
      ASSERT_EQ(a.active, b.active) << k;
      // Places and kinds count only for active blocks; what an unused entry holds is not compared.
      if (a.active == 0) continue;
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.kind, b.kind);
    }
  }
}

// Zeros at the end of a line, dots at the end of the code and lines of only zeros add no block.
// Formatting the result must give the shortest code again.
TEST(StageCode, LongerCodesOfTheSameLayoutReadTheSame) {
  const StageLayout expected = layout_of({"1", "11", "111"});
  for (const std::string code : {"1.11.111", "10000000.11000000.111", "1.11.111.....", "1.11.1110.0.00"}) {
    SCOPED_TRACE(code);
    StageLayout read;
    std::string error;
    ASSERT_TRUE(layout_parse_code(code.data(), code.size(), &read, &error)) << error;
    EXPECT_TRUE(same(read, expected));
    EXPECT_EQ(layout_format_code(read), "1.11.111");
  }
}

TEST(StageCode, MalformedCodesAreRefusedWithTheReason) {
  // 23 dots separate 24 empty lines, the most a code may have. One more dot, with or without a
  // digit after it, starts the 25th.
  const std::string max_lines = std::string(LAYOUT_COLUMNS - 1, '.');
  struct Case {
    const char* name;
    std::string code;
    const char* reason_part;
  };
  // Positions and line numbers in the messages count from 1. Bytes that would not show in a
  // message are named by their hex value. The NUL case gives its length, as the string would
  // otherwise end at the NUL and be the valid code "1".
  const std::vector<Case> cases = {
      {"a letter", "1.1a1", "'a' at position 4"},
      {"a 25th line", max_lines + ".1", "more than 24 lines"},
      {"a 25th empty line", max_lines + ".", "more than 24 lines"},
      {"a 9th character", "1.123456789", "line 2 of the stage code has more than 8 cells"},
      {"empty", "", "empty"},
      {"a space", "1 1", "byte 0x20"},
      {"a control byte", std::string("1\n"), "byte 0x0a"},
      {"a NUL byte", std::string("1\0", 2), "byte 0x00"},
      {"a minus sign", "-1", "'-'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a 7 in the first cell so that a parser that cleared or partly filled the layout
    // before failing would be noticed.
    StageLayout read = layout_of({"7"});
    std::string error;
    EXPECT_FALSE(layout_parse_code(c.code.data(), c.code.size(), &read, &error));
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
    EXPECT_EQ(read.cells[0][0], 7) << "a refused code leaves the layout alone";
  }
  // 24 lines exactly is still a code.
  StageLayout read;
  std::string error;
  // The joined string is a temporary that lives until the call has returned, so its pointer stays
  // valid. The 1 comes after 23 dots and lands in line index 23.
  EXPECT_TRUE(layout_parse_code((max_lines + "1").data(), max_lines.size() + 1, &read, &error));
  EXPECT_EQ(read.cells[23][0], 1);
}

// Each variant departs from the standard text in one respect, so a check that only compared sizes
// or only looked at digits would let one through.
TEST(StageCode, OnlyTheExactStandardTextCountsAsStandard) {
  const std::string standard = layout_format_text(layout_of({"12"}));
  const std::vector<std::pair<const char*, std::string>> not_standard = {
      {"short lines", "12\n"},
      {"CRLF", [&] {
         std::string t;
         // Puts a CR before each LF and leaves the other characters as they are.
         for (char c : standard) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return t;
       }()},
      {"a letter for empty", "12a" + standard.substr(3)},
      {"a 25th line", standard + "00000000\n"},
      {"no last line end", standard.substr(0, standard.size() - 1)},
  };
  // Shows that the text the variants were made from is itself accepted, so their refusal comes
  // from the change.
  EXPECT_TRUE(layout_text_is_standard(standard.data(), standard.size()));
  for (const auto& [name, text] : not_standard) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(layout_text_is_standard(text.data(), text.size()));
  }
}
