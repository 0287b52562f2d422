// The hi-score file: five decimal numbers, one per line, entry 0 the highest.
#include "flow/stage_table.h"

#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

void print_cannot_open() { std::printf("File can't open - hiscore.dat\n"); }

int is_space(int c) { return c != EOF && std::isspace(c); }
int is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads one entry the way the "%d\n" format does: white space, an optional sign, at
// least one digit, then any white space. Parsed by hand because fscanf's %d is
// undefined for a number beyond int; such a number clamps to INT_MIN or INT_MAX.
// Returns 0 when no number starts here.
int read_number(std::FILE* file, int& out) {
  int c = std::fgetc(file);
  while (is_space(c)) c = std::fgetc(file);
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::fgetc(file);
  if (!is_digit(c)) return 0;
  // Stops growing once past INT_MAX + 1, so any run of digits fits in 64 bits.
  constexpr std::int64_t CAP = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  while (is_digit(c)) {
    if (magnitude <= CAP) magnitude = magnitude * 10 + (c - '0');
    c = std::fgetc(file);
  }
  while (is_space(c)) c = std::fgetc(file);
  if (c != EOF) std::ungetc(c, file);
  if (negative) {
    out = magnitude >= CAP ? INT_MIN : static_cast<int>(-magnitude);
  } else {
    out = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
  }
  return 1;
}

}  // namespace

std::string hiscores_text(const Hiscores& hiscores) {
  std::string text;
  for (int entry : hiscores) text += std::to_string(entry) + "\n";
  return text;
}

AtomicResult hiscores_file_save(const std::string& path, const Hiscores& hiscores) {
  const std::string text = hiscores_text(hiscores);
  return atomic_file_replace(path, text.data(), text.size());
}

void hiscores_read(std::FILE* file, Hiscores& hiscores) {
  hiscores.fill(0);
  for (int& entry : hiscores) {
    if (!read_number(file, entry)) return;
  }
}

void hiscores_load(GameFlow* flow) {
  if (flow == nullptr) return;
  // A pipe or a folder there is no ranking: it is never waited on.
  ReadOpen status;
  std::FILE* file = regular_file_open(HISCORE_PATH, &status);
  if (file == nullptr) {
    print_cannot_open();
    flow->hiscores.fill(0);
    return;
  }
  hiscores_read(file, flow->hiscores);
  std::fclose(file);
}

bool hiscores_save(GameFlow* flow) {
  if (flow == nullptr) return false;
  if (hiscores_file_save(HISCORE_PATH, flow->hiscores) != ATOMIC_DONE) {
    print_cannot_open();
    return false;
  }
  // Only a table written in full reaches the platform's lasting copy.
  platform_hiscore_saved();
  return true;
}

RankingRead hiscores_read_again(const std::string& path, const char* which, Hiscores* out) {
  ReadOpen status;
  std::FILE* file = regular_file_open(path, &status);
  if (file == nullptr) {
    if (status == READ_OPEN_MISSING) return RANKING_MISSING;
    std::fprintf(stderr, "zelq-block: %s not read: %s: %s\n", which, path.c_str(), regular_file_why(status).c_str());
    return RANKING_UNREADABLE;
  }
  hiscores_read(file, *out);
  std::fclose(file);
  return RANKING_READ;
}

Hiscores hiscores_merge(const Hiscores& a, const Hiscores& b) {
  Hiscores x = a;
  Hiscores y = b;
  std::sort(x.begin(), x.end(), std::greater<int>());
  std::sort(y.begin(), y.end(), std::greater<int>());
  Hiscores merged{};
  std::size_t i = 0;
  std::size_t j = 0;
  for (int& entry : merged) {
    // Both are exhausted only after ten entries, so one of them always has the next.
    const bool from_x = j >= y.size() || (i < x.size() && x[i] >= y[j]);
    entry = from_x ? x[i] : y[j];
    // A score both hold is the same entry once: it is taken from both.
    if (i < x.size() && x[i] == entry) ++i;
    if (j < y.size() && y[j] == entry) ++j;
  }
  return merged;
}
