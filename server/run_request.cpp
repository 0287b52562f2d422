#include "run_request.h"

#include "utf8_text.h"

#include "flow/stage_set.h"
#include "input/input_script.h"
#include "stage/layout_text.h"

#include <charconv>
#include <cwctype>
#include <locale.h>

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

bool run_name_check(const std::string& raw, std::string* name, std::string* error) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && raw[begin] == ' ') ++begin;
  while (end > begin && raw[end - 1] == ' ') --end;
  const std::string trimmed = raw.substr(begin, end - begin);
  if (trimmed.empty()) {
    *error = "a name is needed (name=...)";
    return false;
  }
  std::size_t chars = 0;
  bool visible = false;
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::int32_t cp = utf8_next_code_point(trimmed, &i);
    if (cp < 0) {
      *error = "the name is not UTF-8 text";
      return false;
    }
    if (++chars > NAME_MAX_CHARS) {
      *error = "the name is longer than 16 characters";
      return false;
    }
    if (cp == ' ' || cp == '-' || cp == '_' || cp == '.') continue;
    if (!is_letter_or_digit(cp)) {
      *error = "a name holds only letters, digits, spaces, '-', '_' and '.'";
      return false;
    }
    visible = visible || !is_invisible_letter(cp);
  }
  if (!visible) {
    *error = "a name holds at least one letter or digit that shows";
    return false;
  }
  *name = trimmed;
  return true;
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

bool run_text_check(const std::string& text, std::int64_t max_ticks, std::int64_t* ticks,
                    std::string* error) {
  if (text.empty()) {
    *error = "the body is empty: send a recording";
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
