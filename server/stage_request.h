// What a client sends about published stages, checked before the store is asked: the
// title, the gallery's query and its cursor, and a stage's code in a path. Pure
// functions over text, so the tests feed them anything.
#pragma once

#include "store.h"

#include <cstddef>
#include <string>

constexpr std::size_t STAGE_TITLE_MAX_CHARS = 24;

// A title by the name rule (run_request.h), of 1 to STAGE_TITLE_MAX_CHARS characters.
[[nodiscard]] bool stage_title_check(const std::string& raw, std::string* title, std::string* error);

// The gallery's query: sort "new" (or ""), "plays" or "best"; a limit as the ranking
// takes one (1..100, default 20); after "" for the first page, else a cursor that
// stage_cursor made for the same sort.
struct GalleryQuery {
  StoreStageSort sort = STORE_STAGES_NEW;
  int limit = 0;
  StoreStageAfter after{};
};
[[nodiscard]] bool gallery_query_parse(const std::string& sort, const std::string& limit, const std::string& after,
                                       GalleryQuery* out, std::string* error);

// The cursor of the page that starts after stage in sort's order. Clients pass it back as
// given; it names the sort, the stage's key in it and its id.
std::string stage_cursor(StoreStageSort sort, const StoreStage& stage);

// The canonical form of a stage code (as its ranking "code:CODE" names it); false for
// text that is no stage code.
[[nodiscard]] bool stage_code_canonical(const std::string& code, std::string* canonical);
