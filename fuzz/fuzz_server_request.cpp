// What a client sends the world ranking server: the first byte picks the reader (name,
// ranking query, recording), the rest is its input. Any bytes are read without undefined
// behaviour; an accepted name is trimmed, at most 16 characters and reads back as itself;
// an accepted query is within its bounds; an accepted recording is within its ticks.
#include "fuzz_support.h"
#include "run_request.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (data[0] % 3) {
    case 0: {
      std::string name;
      if (run_name_check(text, &name, &error)) {
        FUZZ_CHECK(!name.empty() && name.size() <= NAME_MAX_CHARS * 4);
        FUZZ_CHECK(name.front() != ' ' && name.back() != ' ');
        std::string again;
        FUZZ_CHECK(run_name_check(name, &again, &error) && again == name);
      } else {
        FUZZ_CHECK(!error.empty());
      }
      break;
    }
    case 1: {
      const std::size_t cut = text.find('&');
      RankingQuery q;
      if (ranking_query_parse(text.substr(0, cut), cut == std::string::npos ? "" : text.substr(cut + 1), &q, &error)) {
        FUZZ_CHECK(q.limit >= 1 && q.limit <= RANKING_MAX_LIMIT);
        FUZZ_CHECK(q.stages == "main" || q.stages.rfind("code:", 0) == 0);
      }
      break;
    }
    default: {
      std::int64_t ticks = -1;
      if (run_text_check(text, 450000, &ticks, &error)) {
        FUZZ_CHECK(ticks >= 0 && ticks <= 450000);
      } else {
        FUZZ_CHECK(!error.empty() && error.size() < 400);
      }
    }
  }
  return 0;
}
