/*
 * Turns a client's text into checked values for the store, and leaves the rules shared with runs
 * and rankings to display_text_check and ranking_query_parse. A gallery page's last stage goes
 * through stage_cursor, and gallery_query_parse reads that text back as the next page's start.
 * Both index the same letter table by sort, so a cursor only fits the order it was made for.
 */
#include "stage_request.h"

#include "run_request.h"

#include <charconv>
#include <cstdint>

namespace {

// By StoreStageSort: the gallery's name of each order, and its cursors' first letter.
constexpr char SORT_LETTERS[STORE_STAGE_SORT_COUNT] = {'n', 'p', 'b'};
constexpr const char* SORT_NAMES[STORE_STAGE_SORT_COUNT] = {"new", "plays", "best"};

// 1 to 18 decimal digits, the whole of text.
bool parse_count(const std::string& text, std::int64_t* out) {
  // Eighteen digits stay below INT64_MAX, so the conversion cannot overflow; the digit test also
  // refuses a minus sign, which from_chars would take.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool stage_title_check(const std::string& raw, std::string* title, std::string* error) {
  return display_text_check(raw, "title", STAGE_TITLE_MAX_CHARS, title, error);
}

bool gallery_query_parse(const std::string& sort, const std::string& limit, const std::string& after,
                         GalleryQuery* out, std::string* error) {
  int s = 0;
  while (s < STORE_STAGE_SORT_COUNT && sort != SORT_NAMES[s]) ++s;
  if (s == STORE_STAGE_SORT_COUNT && !sort.empty()) {
    *error = "sort is new, plays or best";
    return false;
  }
  // The cast relies on SORT_NAMES following the enum's order; only an empty sort gets here
  // unmatched.
  out->sort = s == STORE_STAGE_SORT_COUNT ? STORE_STAGES_NEW : static_cast<StoreStageSort>(s);
  // The ranking's rule for a page's length.
  RankingQuery q;
  if (!ranking_query_parse("", limit, &q, error)) return false;
  out->limit = q.limit;
  if (after.empty()) {
    // Before the first stage of any order: every key and id is below these.
    out->after = StoreStageAfter{INT64_MAX, INT64_MAX};
    return true;
  }
  const std::size_t dash = after.find('-');
  // "p12-34" under plays gives key 12 and id 34. Testing the letter first rules out a dash at
  // position 0, where dash - 1 would wrap. A second dash fails as a non-digit.
  if (after[0] != SORT_LETTERS[out->sort] || dash == std::string::npos ||
      !parse_count(after.substr(1, dash - 1), &out->after.key) ||
      !parse_count(after.substr(dash + 1), &out->after.id)) {
    *error = "after is a cursor given by an earlier page of the same sort";
    return false;
  }
  return true;
}

std::string stage_cursor(StoreStageSort sort, const StoreStage& stage) {
  const std::int64_t key = sort == STORE_STAGES_NEW     ? stage.id
                           : sort == STORE_STAGES_PLAYS ? stage.plays
                                                        : stage.best_score;
  return SORT_LETTERS[sort] + std::to_string(key) + "-" + std::to_string(stage.id);
}

bool stage_code_canonical(const std::string& code, std::string* canonical) {
  RankingQuery q;
  std::string error;
  // On failure canonical is left untouched and the parser's message is dropped.
  if (code.empty() || !ranking_query_parse("code:" + code, "", &q, &error)) return false;
  *canonical = q.stages.substr(5);  // after "code:"
  return true;
}
