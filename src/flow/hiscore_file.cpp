// The hi-score file: five decimal numbers, one per line, entry 0 the highest.
#include "flow/stage_table.h"

#include "platform/atomic_file.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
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

// The table as the file holds it, for the one write that replaces the file.
std::string hiscores_text(const Hiscores& hiscores) {
  std::string text;
  for (int entry : hiscores) text += std::to_string(entry) + "\n";
  return text;
}

// For a file that can be written in a folder that cannot (one score file shared by
// several users): overwrite the bytes in place and cut the rest. Not atomic, so only
// used when the atomic save cannot start. Returns 1 on success.
int save_in_place(const std::string& text, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+");
  if (file == nullptr) return 0;
  int ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = ok && std::fflush(file) == 0;
  ok = ok && ftruncate(fileno(file), static_cast<off_t>(text.size())) == 0;
  ok = ok && fsync(fileno(file)) == 0;
  ok = (std::fclose(file) == 0) && ok;
  return ok;
}

// Writing must not mark the file writable again: a file with no write permission for
// anyone (even one root could write) is left alone.
bool is_read_only(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

std::string hiscore_target_path(const char* path) {
  std::string current = path;
  // A bound on the chain of links, as the system itself has (ELOOP).
  for (int hop = 0; hop < HISCORE_MAX_LINKS; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::array<char, 4096> target{};
    const ssize_t n = readlink(current.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return current;
    const std::string link(target.data(), static_cast<size_t>(n));
    const size_t slash = current.rfind('/');
    if (link[0] == '/' || slash == std::string::npos) {
      current = link;
    } else {
      current = current.substr(0, slash + 1) + link;
    }
  }
  return current;
}

void hiscores_read(std::FILE* file, Hiscores& hiscores) {
  hiscores.fill(0);
  for (int& entry : hiscores) {
    if (!read_number(file, entry)) return;
  }
}

int hiscores_write(std::FILE* file, const Hiscores& hiscores) {
  const std::string text = hiscores_text(hiscores);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 1 : 0;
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
  const std::string path = hiscore_target_path(HISCORE_PATH);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && is_read_only(path, st)) {
    print_cannot_open();
    return;
  }
  const std::string text = hiscores_text(flow->hiscores);
  // The new file keeps the old one's permission bits; a first one gets what a plain
  // create gives.
  const mode_t mode = exists ? st.st_mode & 07777 : atomic_file_new_mode();
  const AtomicResult result = atomic_file_write(path, text.data(), text.size(), mode);
  const bool saved = result == ATOMIC_DONE ||
                     (result == ATOMIC_NO_TEMP && exists && save_in_place(text, path));
  if (!saved) {
    print_cannot_open();
    return;
  }
  // Only a table written in full reaches the platform's lasting copy.
  platform_hiscore_saved();
}
