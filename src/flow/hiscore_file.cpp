// The hi-score file: five decimal numbers, one per line, entry 0 the highest.
#include "flow/stage_table.h"

#include "platform/platform.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>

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

// Writes the table to the temporary file, flushes it to the disk and renames it over
// the real one. Returns 0 on any failure, with the temporary file removed.
int save_atomically(const Hiscores& hiscores) {
  std::FILE* file = std::fopen(HISCORE_TEMP_PATH, "w");
  if (file == nullptr) return 0;
  int ok = hiscores_write(file, hiscores);
  ok = ok && std::fflush(file) == 0;
  ok = ok && fsync(fileno(file)) == 0;
  ok = (std::fclose(file) == 0) && ok;
  ok = ok && std::rename(HISCORE_TEMP_PATH, HISCORE_PATH) == 0;
  if (!ok) std::remove(HISCORE_TEMP_PATH);
  return ok;
}

}  // namespace

void hiscores_read(std::FILE* file, Hiscores& hiscores) {
  hiscores.fill(0);
  for (int& entry : hiscores) {
    if (!read_number(file, entry)) return;
  }
}

int hiscores_write(std::FILE* file, const Hiscores& hiscores) {
  for (int entry : hiscores) {
    if (std::fprintf(file, "%d\n", entry) < 0) return 0;
  }
  return 1;
}

void hiscores_load(GameFlow* flow) {
  if (flow == nullptr) return;
  std::FILE* file = std::fopen(HISCORE_PATH, "r");
  if (file == nullptr) {
    print_cannot_open();
    flow->hiscores.fill(0);
    return;
  }
  hiscores_read(file, flow->hiscores);
  std::fclose(file);
}

void hiscores_save(GameFlow* flow) {
  if (flow == nullptr) return;
  if (!save_atomically(flow->hiscores)) {
    print_cannot_open();
    return;
  }
  platform_hiscore_saved();
}
