/*
 * Carries one loaded set of stages between processes as text, with a digest that proves it arrived
 * unchanged. Loading computes the digest from the set, writing puts it ahead of the layout codes,
 * and parsing rebuilds the set, computes the digest again and accepts the text only when the two
 * agree. The same digest then makes the ranking key.
 */
#include "main_stages.h"

#include "flow/run_header.h"

MainStages main_stages_load(const std::string& data_dir) {
  MainStages stages{stage_set_main(data_dir), ""};
  stages.digest = stage_set_digest(stages.set);
  return stages;
}

std::string main_stages_text(const MainStages& stages) {
  std::string text = stages.digest + "\n";
  for (int i = 0; i < stages.set.count; ++i) {
    text += layout_format_code(stages.set.stages[static_cast<std::size_t>(i)].layout) + "\n";
  }
  return text;
}

bool main_stages_parse(const std::string& text, MainStages* out, std::string* error) {
  // As stage_set_main makes it: every stage of the game, each under its own number.
  StageSet set{};
  set.count = STAGE_COUNT;
  // Without a newline the whole text is taken as the digest, and the loop then fails at stage 1.
  std::size_t pos = text.find('\n');
  const std::string digest = text.substr(0, pos);
  for (int number = 1; number <= STAGE_COUNT; ++number) {
    const std::size_t start = pos == std::string::npos ? text.size() : pos + 1;
    pos = text.find('\n', start);
    if (pos == std::string::npos) {
      *error = "the stages end before stage " + std::to_string(number);
      return false;
    }
    StageSetEntry& entry = set.stages[static_cast<std::size_t>(number - 1)];
    entry.number = number;
    if (!layout_parse_code(text.data() + start, pos - start, &entry.layout, error)) {
      *error = "stage " + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  // pos is at the newline ending the last stage, which must also be the last byte of the text.
  if (pos + 1 != text.size()) {
    *error = "more than " + std::to_string(STAGE_COUNT) + " stages";
    return false;
  }
  // Computed from the parsed layouts, not copied from the text; out is written only after the two
  // match.
  const std::string made = stage_set_digest(set);
  if (made != digest) {
    *error = "the stages have digest " + made + ", not " + digest.substr(0, 16);
    return false;
  }
  *out = MainStages{set, digest};
  return true;
}

std::string main_stages_key(const std::string& digest) { return "main:" + digest; }

bool main_stages_is_digest(const std::string& text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
