// The game's own stages as the server runs them: read from the data folder once, at
// start, and never again. Every main run is checked against these, in whichever replay
// process, and ranked under their digest; a file edited under a running server changes
// nothing until the next start.
#pragma once

#include "flow/stage_set.h"

#include <string>

struct MainStages {
  StageSet set;
  std::string digest;  // stage_set_digest of set: the key of the main ranking
};

// The stages in data_dir/data as the game reads them (stage_set_main).
MainStages main_stages_load(const std::string& data_dir);

// The stages as text for a replay process: the digest on the first line, then each
// stage's code, one a line, in play order.
std::string main_stages_text(const MainStages& stages);
// Reads main_stages_text. False with one line in error when the text is malformed or its
// stages do not have the digest it names: a replay then checks nothing.
[[nodiscard]] bool main_stages_parse(const std::string& text, MainStages* out, std::string* error);

// Main runs stored before the digest of their stages was kept are ranked under the bare
// MAIN_STAGES_UNDATED until a server has replayed them: those that give their stored score
// on the stages it loaded join its ranking; the rest are ranked apart, under the digest
// MAIN_STAGES_UNKNOWN.
constexpr const char* MAIN_STAGES_UNDATED = "main";
constexpr const char* MAIN_STAGES_UNKNOWN = "unknown";

// The ranking key of main runs checked against stages of digest: "main:DIGEST".
std::string main_stages_key(const std::string& digest);
// Whether text is a stages digest as the ranking names one: 16 lowercase hex digits.
bool main_stages_is_digest(const std::string& text);
