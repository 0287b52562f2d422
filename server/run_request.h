// What a client sends, checked before anything costly happens: the display name, the
// ranking query and the recording's size and length. Pure functions over text, so the
// tests and the fuzzer feed them anything.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

constexpr std::size_t NAME_MAX_CHARS = 16;
constexpr int RANKING_DEFAULT_LIMIT = 20;
constexpr int RANKING_MAX_LIMIT = 100;

// The display name trimmed of spaces at both ends: 1 to NAME_MAX_CHARS characters,
// each a letter or digit of any script, a space, '-', '_' or '.', in UTF-8, and at least
// one of them a letter or digit that shows (no Hangul filler). Returns false with one
// line in error otherwise. web/world.js checks the same rule before it sends.
[[nodiscard]] bool run_name_check(const std::string& raw, std::string* name, std::string* error);
// The same rule for any text shown beside names (a stage's title): at most max_chars
// characters, the error naming the text as `what` ("name", "title").
[[nodiscard]] bool display_text_check(const std::string& raw, const char* what, std::size_t max_chars,
                                      std::string* text, std::string* error);

// The ranking a query names: "main" or "code:CODE" with a well-formed stage code
// ("" means "main"; a code is named in its shortest form), and a limit of 1..RANKING_MAX_LIMIT ("" means the default).
struct RankingQuery {
  std::string stages;  // "main" or "code:CODE"
  int limit = RANKING_DEFAULT_LIMIT;
};
[[nodiscard]] bool ranking_query_parse(const std::string& stages, const std::string& limit,
                                       RankingQuery* out, std::string* error);

// The most numbers one tick can draw: two for each score item released, and a tick
// releases at most one item into each free slot of the item table.
constexpr std::int64_t RUN_DRAWS_PER_TICK_MAX = 2 * 128;

// The cheap checks before a replay: the text is UTF-8 without NUL, reads as a recording,
// holds at most max_ticks ticks and names at most RUN_DRAWS_PER_TICK_MAX * max_ticks
// draws (a session before the run as long as the longest run; each draw costs the replay
// one step of the generator). ticks gets the number of ticks it holds.
[[nodiscard]] bool run_text_check(const std::string& text, std::int64_t max_ticks,
                                  std::int64_t* ticks, std::string* error);

// The recording as the server keeps and serves it: its button lines and its header
// lines (the last of each kind, which is the one a replay reads), without blank lines
// and other comments. It replays exactly as text does.
std::string run_text_kept(const std::string& text);
