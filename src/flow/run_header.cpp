// The header lines of a recording and the digests they carry.
#include "flow/run_header.h"

#include <cstdio>
#include <vector>

namespace {

// Reads and writes the comment lines by which a recording names the stages, stage table and draws
// it depends on, and decides whether the stages and table at hand are the same. Parsing splits
// each line into fields and fills a header. The other direction digests a stage set and the stage
// table, gathers them into a header and formats it as text. The matcher then compares a parsed
// header with one built from what is at hand, so both sides must come from the same digest and
// code-formatting functions.
constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

// A running hash: start from a fresh object, feed values in a fixed order, then take hex().
// Feeding the same values in another order gives another digest.
struct Fnv {
  std::uint64_t hash = FNV_OFFSET;
  void byte(std::uint8_t b) {
    hash ^= b;
    hash *= FNV_PRIME;  // wraps modulo 2^64, as FNV-1a is defined
  }
  // Little-endian, so the digest is the same on every machine.
  void number(std::int64_t value) {
    // The unsigned copy makes the shifts well defined for negative values too. 2048, for example,
    // is fed as the bytes 0, 8 and then six zeros.
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void text(const char* s) {
    for (; *s != '\0'; ++s) byte(static_cast<std::uint8_t>(*s));
    byte(0);
  }
  std::string hex() const {
    // Sixteen digits and the closing zero. The padded format keeps leading zeros, without which
    // is_digest would refuse a small hash by its length.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
  }
};

// Splits one line at spaces, tabs and carriage returns, so a line ended by CR LF gives the same
// fields as one ended by LF. A blank line gives no fields.
std::vector<std::string> fields_of(const char* text, std::size_t len) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < len) {
    while (i < len && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    if (i >= len) break;
    std::size_t j = i;
    while (j < len && text[j] != ' ' && text[j] != '\t' && text[j] != '\r') ++j;
    fields.emplace_back(text + i, j - i);
    i = j;
  }
  return fields;
}

// A whole decimal number, optionally negative, within int64 (with room to spare).
bool parse_int(const std::string& field, std::int64_t* value) {
  // A lone "-" is not taken as a sign, so it fails the digit test below; an empty field fails the
  // length test.
  std::size_t i = field.size() > 1 && field[0] == '-' ? 1 : 0;
  // Eighteen digits reach at most 999999999999999999, which fits in int64, so the sum below cannot
  // overflow. Leading zeros count towards the eighteen.
  if (i >= field.size() || field.size() - i > 18) return false;
  std::int64_t v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  *value = field[0] == '-' ? -v : v;
  return true;
}

// Capitals are refused because digests are later compared as plain strings, and hex() writes
// lowercase.
bool is_digest(const std::string& field) {
  if (field.size() != 16) return false;
  for (const char c : field) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Returns false so that a caller can set the message and leave in one statement.
bool fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

std::string describe(const RunHeader& h) {
  switch (h.stages) {
    case RUN_STAGES_MAIN: return "the game's own stages (" + h.stages_digest + ")";
    case RUN_STAGES_SET: return "the stage set " + h.set_name + " (" + h.stages_digest + ")";
    case RUN_STAGES_CODE: return "the stage code " + h.code;
    case RUN_STAGES_NONE: break;
  }
  return "unnamed stages";
}

}  // namespace

bool run_header_parse(const char* text, std::size_t len, RunHeader* out, std::string* error) {
  // Filled locally and copied to out only at the end, so a failed parse leaves the caller's header
  // untouched. When a known line is repeated, the later one wins.
  RunHeader header;
  int line = 0;
  for (std::size_t pos = 0; pos < len;) {
    ++line;
    std::size_t end = pos;
    while (end < len && text[end] != '\n') ++end;
    const std::vector<std::string> f = fields_of(text + pos, end - pos);
    pos = end + 1;
    // The "#" must stand as a field of its own: "# draws 5" is read here, while "#draws 5" is
    // passed over.
    if (f.size() < 2 || f[0] != "#") continue;  // not one of ours: the script reader judges it
    if (f[1] == "zelq-block" && f.size() == 4 && f[2] == "run") {
      std::int64_t format = 0;
      // Format 0 is refused because in a header it stands for a recording without this line.
      if (!parse_int(f[3], &format) || format < 1) return fail(error, line, "\"" + f[3] + "\" is not a format number");
      if (format > RUN_FORMAT) {
        return fail(error, line, "the recording's format " + f[3] + " is newer than this game reads (" +
                                     std::to_string(RUN_FORMAT) + ")");
      }
      header.format = static_cast<int>(format);
    } else if (f[1] == "stages") {
      if (f.size() == 4 && f[2] == "main" && is_digest(f[3])) {
        header.stages = RUN_STAGES_MAIN;
        header.stages_digest = f[3];
      } else if (f.size() == 5 && f[2] == "set" && is_digest(f[4])) {
        header.stages = RUN_STAGES_SET;
        header.set_name = f[3];
        header.stages_digest = f[4];
      } else if (f.size() == 4 && f[2] == "code") {
        StageLayout layout;
        std::string why;
        if (!layout_parse_code(f[3].data(), f[3].size(), &layout, &why)) return fail(error, line, why);
        header.stages = RUN_STAGES_CODE;
        // The code is written anew from the parsed layout, as run_header_for does it, so
        // run_header_matches can compare the two codes as text.
        header.code = layout_format_code(layout);
      } else {
        return fail(error, line, "\"# stages\" must be followed by \"main DIGEST\", \"set NAME DIGEST\" or \"code CODE\"");
      }
    } else if (f[1] == "data") {
      if (f.size() != 3 || !is_digest(f[2])) return fail(error, line, "\"# data\" must be followed by a digest");
      header.data_digest = f[2];
    } else if (f[1] == "draws") {
      std::int64_t draws = -1;
      // The field count is tested first, since the later tests index into the fields.
      if (f.size() != 3 || !parse_int(f[2], &draws) || draws < 0 || draws > RUN_DRAWS_MAX) {
        return fail(error, line, "\"# draws\" must be followed by a count from 0 to " + std::to_string(RUN_DRAWS_MAX));
      }
      header.draws = draws;
    } else if (f[1] == "end") {
      // A trailer that does not read is no missing trailer: a run whose claim cannot be
      // read is not one that claims nothing.
      std::int64_t ticks = -1;
      std::int64_t score = -1;
      if (f.size() != 6 || f[2] != "tick" || f[4] != "score" || !parse_int(f[3], &ticks) || ticks < 0 ||
          !parse_int(f[5], &score) || score < 0) {
        return fail(error, line, "\"# end\" must be followed by \"tick N score S\", two counts from 0");
      }
      header.has_trailer = true;
      header.trailer_ticks = ticks;
      header.trailer_score = score;
    }
  }
  *out = header;
  return true;
}

// Writes the current RUN_FORMAT, whatever header.format holds, and leaves the trailer out.
std::string run_header_format(const RunHeader& header) {
  std::string text = "# zelq-block run " + std::to_string(RUN_FORMAT) + "\n";
  switch (header.stages) {
    case RUN_STAGES_MAIN: text += "# stages main " + header.stages_digest + "\n"; break;
    case RUN_STAGES_SET: text += "# stages set " + header.set_name + " " + header.stages_digest + "\n"; break;
    case RUN_STAGES_CODE: text += "# stages code " + header.code + "\n"; break;
    case RUN_STAGES_NONE: break;
  }
  if (!header.data_digest.empty()) text += "# data " + header.data_digest + "\n";
  text += "# draws " + std::to_string(header.draws) + "\n";
  return text;
}

std::string stage_set_digest(const StageSet& set) {
  Fnv fnv;
  // Only the count, the stage numbers and the cells are hashed, so renaming a set's folder does
  // not change its digest.
  fnv.number(set.count);
  for (int i = 0; i < set.count && i < STAGE_COUNT; ++i) {
    const StageSetEntry& entry = set.stages[static_cast<std::size_t>(i)];
    fnv.number(entry.number);
    for (const auto& column : entry.layout.cells) {
      for (const std::int8_t cell : column) fnv.byte(static_cast<std::uint8_t>(cell));
    }
  }
  return fnv.hex();
}

StageSet stage_set_main(const std::string& game_dir) {
  StageSet set{};
  set.count = STAGE_COUNT;
  for (int number = 1; number <= STAGE_COUNT; ++number) {
    StageLayout layout;  // no file, or one that cannot be read: a stage without blocks
    const std::string file = STAGE_TABLE.layout_file[static_cast<std::size_t>(number - 1)];
    std::string why;  // the stage is played without blocks, as the game plays it
    if (stage_layout_file_read(game_dir.empty() ? file : game_dir + "/" + file, &layout, nullptr, &why) != 1) {
      layout = StageLayout{};
    }
    set.stages[static_cast<std::size_t>(number - 1)] = StageSetEntry{number, layout};
  }
  return set;
}

// Launch and top speed alternate stage by stage, starting 2048, 4096. Changing this order, or any
// speed, makes recordings that carry the old digest fail to match.
std::string stage_data_digest() {
  Fnv fnv;
  for (int i = 0; i < STAGE_COUNT; ++i) {
    fnv.number(STAGE_TABLE.launch_speed[static_cast<std::size_t>(i)]);
    fnv.number(STAGE_TABLE.top_speed[static_cast<std::size_t>(i)]);
  }
  return fnv.hex();
}

RunHeader run_header_for(const StageSet* set, std::int64_t draws) {
  RunHeader header;
  header.format = RUN_FORMAT;
  if (set == nullptr) {
    header.stages = RUN_STAGES_MAIN;
    // Reads all the layout files from the working directory again on each call.
    header.stages_digest = stage_set_digest(stage_set_main(""));
  } else if (set->skip_title != 0 && set->count == 1) {
    header.stages = RUN_STAGES_CODE;
    header.code = layout_format_code(set->stages[0].layout);
  } else {
    header.stages = RUN_STAGES_SET;
    // An empty name would leave the "# stages set" line one field short, and run_header_parse
    // would refuse it.
    header.set_name = set->name.empty() ? std::string("set") : set->name;
    header.stages_digest = stage_set_digest(*set);
  }
  header.data_digest = stage_data_digest();
  header.draws = draws;
  return header;
}

bool run_header_matches(const RunHeader& recorded, const RunHeader& at_hand, std::string* error) {
  if (recorded.stages == RUN_STAGES_NONE) return true;
  // The kind must agree as well as the digest or code. The set's name is not compared, only shown
  // in the message.
  const bool same = recorded.stages == at_hand.stages &&
                    (recorded.stages == RUN_STAGES_CODE ? recorded.code == at_hand.code
                                                        : recorded.stages_digest == at_hand.stages_digest);
  if (!same) {
    *error = "the stages differ: the recording plays " + describe(recorded) + ", here there are " + describe(at_hand);
    return false;
  }
  // A recording without a data line is checked by its stages alone.
  if (!recorded.data_digest.empty() && recorded.data_digest != at_hand.data_digest) {
    *error = "the data differ: the recording was made with stage table " + recorded.data_digest + ", this game has " +
             at_hand.data_digest;
    return false;
  }
  return true;
}
