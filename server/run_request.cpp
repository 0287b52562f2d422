#include "run_request.h"

#include "utf8_text.h"

#include "flow/run_header.h"
#include "flow/stage_set.h"
#include "stage/stage.h"
#include "input/input_script.h"
#include "stage/layout_text.h"

#include <array>
#include <charconv>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace {

// Letters and digits of every script, by the C library's Unicode tables: its iswalnum
// is Unicode's Alphabetic property and the decimal digits (Nd), which the page writes as
// [\p{Alphabetic}\p{Nd}]; other numbers ("½", "²", "①") are no digits. The locale is
// made once and never changes the process's own.
bool is_letter_or_digit(std::int32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  if (utf8 == static_cast<locale_t>(0)) return false;
  return iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

// Letters drawn as nothing: the Hangul fillers. They are the letters Unicode marks as
// default-ignorable, so a name of them alone shows as empty.
bool is_invisible_letter(std::int32_t cp) { return cp == 0x115f || cp == 0x1160 || cp == 0x3164 || cp == 0xffa0; }

}  // namespace

bool display_text_check(const std::string& raw, const char* what, std::size_t max_chars, std::string* text,
                        std::string* error) {
  const std::string w = what;
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && raw[begin] == ' ') ++begin;
  while (end > begin && raw[end - 1] == ' ') --end;
  const std::string trimmed = raw.substr(begin, end - begin);
  if (trimmed.empty()) {
    *error = "a " + w + " is needed (" + w + "=...)";
    return false;
  }
  std::size_t chars = 0;
  bool visible = false;
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::int32_t cp = utf8_next_code_point(trimmed, &i);
    if (cp < 0) {
      *error = "the " + w + " is not UTF-8 text";
      return false;
    }
    if (++chars > max_chars) {
      *error = "the " + w + " is longer than " + std::to_string(max_chars) + " characters";
      return false;
    }
    if (cp == ' ' || cp == '-' || cp == '_' || cp == '.') continue;
    if (!is_letter_or_digit(cp)) {
      *error = "a " + w + " holds only letters, digits, spaces, '-', '_' and '.'";
      return false;
    }
    visible = visible || !is_invisible_letter(cp);
  }
  if (!visible) {
    *error = "a " + w + " holds at least one letter or digit that shows";
    return false;
  }
  *text = trimmed;
  return true;
}

bool run_name_check(const std::string& raw, std::string* name, std::string* error) {
  return display_text_check(raw, "name", NAME_MAX_CHARS, name, error);
}

bool ranking_query_parse(const std::string& stages, const std::string& limit, RankingQuery* out,
                         std::string* error) {
  if (stages.empty() || stages == "main") {
    out->stages = "main";
  } else if (stages.rfind("code:", 0) == 0) {
    const std::string code = stages.substr(5);
    StageSet set{};
    std::string why;
    if (!stage_set_from_code(code, &set, &why)) {
      *error = "not a stage code: " + code.substr(0, 64);
      return false;
    }
    // Runs are ranked under the code their recording names, which the game writes in its
    // shortest form: a link may spell the same stage longer ("10.0" for "1").
    out->stages = "code:" + layout_format_code(set.stages[0].layout);
  } else {
    *error = "stages is main or code:CODE";
    return false;
  }
  if (limit.empty()) {
    out->limit = RANKING_DEFAULT_LIMIT;
    return true;
  }
  int value = 0;
  const char* end = limit.data() + limit.size();
  const auto [ptr, ec] = std::from_chars(limit.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > RANKING_MAX_LIMIT) {
    *error = "limit is a number from 1 to 100";
    return false;
  }
  out->limit = value;
  return true;
}

static_assert(RUN_DRAWS_PER_TICK_MAX == 2 * MAX_ITEMS, "two draws per item, one item per free slot a tick");

bool run_text_check(const std::string& text, std::int64_t max_ticks, std::int64_t* ticks,
                    std::string* error) {
  if (text.empty()) {
    *error = "the body is empty: send a recording";
    return false;
  }
  // A store must give back the bytes it took: text that one database would cut short or
  // refuse is refused here, the same for both.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\0') {
      *error = "the recording holds a NUL byte";
      return false;
    }
    if (utf8_next_code_point(text, &i) < 0) {
      *error = "the recording is not UTF-8 text";
      return false;
    }
  }
  RunHeader header;
  std::string header_error;
  if (!run_header_parse(text.data(), text.size(), &header, &header_error)) {
    *error = "not a recording: " + header_error;
    return false;
  }
  const std::int64_t max_draws = RUN_DRAWS_PER_TICK_MAX * max_ticks;
  if (header.draws > max_draws) {
    *error = "the run's # draws is more than " + std::to_string(max_draws) + " (" +
             std::to_string(RUN_DRAWS_PER_TICK_MAX) + " a tick for the longest run taken)";
    return false;
  }
  InputScript script;
  ScriptError why;
  if (!input_script_parse(text.data(), text.size(), &script, &why)) {
    *error = "not a recording: line " + std::to_string(why.line) + ": " + why.message;
    return false;
  }
  *ticks = script.total_ticks;
  if (script.total_ticks > max_ticks) {
    *error = "the run is longer than " + std::to_string(max_ticks) + " ticks";
    return false;
  }
  return true;
}

namespace {

// A whole decimal number as the header reader takes one: an optional '-', 1 to 18 digits.
bool is_header_number(const std::string& field) {
  const std::size_t i = field.size() > 1 && field[0] == '-' ? 1 : 0;
  if (i >= field.size() || field.size() - i > 18) return false;
  return field.find_first_not_of("0123456789", i) == std::string::npos;
}

// The header kind a line declares (an index into HEADER_KINDS), or -1 for a line the
// header reader passes over: the same fields and the same forms it takes.
constexpr std::array<const char*, 5> HEADER_KINDS = {"zelq-block", "stages", "data", "draws", "end"};
int header_kind(const std::string& line) {
  std::array<std::string, 7> f;  // one more than the longest header line, to see that it is longer
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size() && n < f.size();) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) f[n++] = line.substr(start, i - start);
  }
  if (n < 2 || f[0] != "#") return -1;
  if (f[1] == "zelq-block" && (n != 4 || f[2] != "run")) return -1;
  if (f[1] == "end" && (n != 6 || f[2] != "tick" || f[4] != "score" || !is_header_number(f[3]) ||
                        !is_header_number(f[5]))) {
    return -1;
  }
  for (std::size_t k = 0; k < HEADER_KINDS.size(); ++k) {
    if (f[1] == HEADER_KINDS[k]) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

std::string run_text_kept(const std::string& text) {
  std::vector<std::string> lines;
  std::array<std::int64_t, HEADER_KINDS.size()> last_of_kind;
  last_of_kind.fill(-1);
  std::vector<int> kinds;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r\v\f");  // the button reader's blanks
    if (first == std::string::npos) continue;  // blank
    const int kind = header_kind(line);
    if (kind < 0 && line[first] == '#') continue;  // a comment
    if (kind >= 0) last_of_kind[static_cast<std::size_t>(kind)] = static_cast<std::int64_t>(lines.size());
    lines.push_back(line);
    kinds.push_back(kind);
  }
  std::string kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kinds[i] >= 0 && last_of_kind[static_cast<std::size_t>(kinds[i])] != static_cast<std::int64_t>(i)) continue;
    kept += lines[i];
    kept += '\n';
  }
  return kept;
}
