// The hi-score file: five decimal numbers, one per line, entry 0 the highest.
#include "flow/stage_table.h"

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

// Writes the table to temp_path, flushes it to the disk and renames it over path.
// The new file takes the old one's permission bits. Returns SAVE_NO_TEMP when the
// temporary file cannot be created for lack of permission, SAVE_FAILED on any other
// failure (the temporary file removed), SAVE_DONE on success.
enum SaveResult { SAVE_DONE, SAVE_FAILED, SAVE_NO_TEMP };

SaveResult save_atomically(const Hiscores& hiscores, const std::string& path, const struct stat* old) {
  const std::string temp_path = path + ".tmp";
  std::FILE* file = std::fopen(temp_path.c_str(), "w");
  if (file == nullptr) return (errno == EACCES || errno == EPERM) ? SAVE_NO_TEMP : SAVE_FAILED;
  int ok = hiscores_write(file, hiscores);
  ok = ok && std::fflush(file) == 0;
  ok = ok && (old == nullptr || fchmod(fileno(file), old->st_mode & 07777) == 0);
  ok = ok && fsync(fileno(file)) == 0;
  ok = (std::fclose(file) == 0) && ok;
  ok = ok && std::rename(temp_path.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp_path.c_str());
  return ok ? SAVE_DONE : SAVE_FAILED;
}

// For a file that can be written in a folder that cannot (one score file shared by
// several users): overwrite the bytes in place and cut the rest. Not atomic, so only
// used when the atomic save cannot start. Returns 1 on success.
int save_in_place(const Hiscores& hiscores, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+");
  if (file == nullptr) return 0;
  int ok = hiscores_write(file, hiscores);
  ok = ok && std::fflush(file) == 0;
  const long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && ftruncate(fileno(file), length) == 0;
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
  const std::string path = hiscore_target_path(HISCORE_PATH);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && is_read_only(path, st)) {
    print_cannot_open();
    return;
  }
  const SaveResult result = save_atomically(flow->hiscores, path, exists ? &st : nullptr);
  const bool saved = result == SAVE_DONE ||
                     (result == SAVE_NO_TEMP && exists && save_in_place(flow->hiscores, path));
  if (!saved) {
    print_cannot_open();
    return;
  }
  // Only a table written in full reaches the platform's lasting copy.
  platform_hiscore_saved();
}
