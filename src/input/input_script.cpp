/*
 * Turns script text into steps, hands their masks out tick by tick, and turns a stream of masks
 * back into the same kind of text. Loading reads the whole file into memory first and parses it
 * afterwards, so the parser never touches a file. Playback keeps its position in the caller's
 * cursor and leaves the script unchanged. Writing keeps one pending run in the caller's ScriptRun,
 * so a flush must follow the last tick or that run is missing from the text.
 */
#include "input/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Carriage return counts as a blank, so lines ending in CR LF parse like plain ones.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a whole field as an unsigned number no larger than limit. Decimal unless it
// starts with 0x/0X and hex is allowed; leading zeros are plain decimal zeros.
bool parse_number(const std::string& field, bool allow_hex, std::uint64_t limit,
                  std::uint64_t* value) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  unsigned base = 10;
  // A bare "0x" is too short for the hex branch, so it is read as decimal and fails at the 'x'.
  if (allow_hex && field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= field.size()) return false;
  for (; i < field.size(); ++i) {
    const int d = base == 16 ? hex_value(field[i]) : (is_digit(field[i]) ? field[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + static_cast<std::uint64_t>(d);
    // Checking after each digit keeps v within limit before the next multiplication, so with
    // limits of 32 bits or fewer the 64-bit value cannot wrap, however long the field is.
    if (v > limit) return false;
  }
  *value = v;
  return true;
}

// Shows a field in an error message, cut short and with unprintable bytes escaped.
std::string shown(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size() && i < 40; ++i) {
    // Unsigned, so that a byte of 0x80 or more prints as two hex digits and not as a sign-extended
    // int.
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  if (field.size() > 40) out += "...";
  return out;
}

bool fail(ScriptError* error, int line, std::string message) {
  error->line = line;
  error->message = std::move(message);
  return false;
}

}  // namespace

bool input_script_parse(const char* text, std::size_t len, InputScript* out, ScriptError* error) {
  out->steps.clear();
  out->total_ticks = 0;
  int line = 0;
  std::size_t pos = 0;
  while (pos < len) {
    // Skipped lines are counted too, so the number in an error matches what an editor shows.
    ++line;
    std::size_t end = pos;
    while (end < len && text[end] != '\n') ++end;
    std::vector<std::string> fields;
    std::size_t i = pos;
    while (i < end) {
      while (i < end && is_blank(text[i])) ++i;
      if (i >= end) break;
      std::size_t j = i;
      while (j < end && !is_blank(text[j])) ++j;
      fields.emplace_back(text + i, j - i);
      i = j;
    }
    // Steps over the newline; after a last line without one, pos becomes len + 1, which also ends
    // the loop.
    pos = end + 1;
    if (fields.empty() || fields[0][0] == '#') continue;
    if (fields.size() != 2) {
      return fail(error, line,
                  "expected \"<count> <mask>\" but found " + std::to_string(fields.size()) +
                      (fields.size() == 1 ? " field" : " fields"));
    }
    std::uint64_t count = 0;
    std::uint64_t mask = 0;
    if (!parse_number(fields[0], false, SCRIPT_MAX_TICKS, &count)) {
      return fail(error, line,
                  "count \"" + shown(fields[0]) + "\" is not a whole number from 0 to " +
                      std::to_string(SCRIPT_MAX_TICKS));
    }
    if (!parse_number(fields[1], true, UINT32_MAX, &mask)) {
      return fail(error, line,
                  "mask \"" + shown(fields[1]) + "\" is not a decimal or 0x hex number");
    }
    if ((mask & ~std::uint64_t{SCRIPT_MASK_BITS}) != 0) {
      return fail(error, line, "mask \"" + shown(fields[1]) + "\" has bits outside 0xfff");
    }
    // Compares with the ticks still left, so the total is never raised past the limit: at
    // 2147483000 ticks, 647 remain and a count of 648 is refused.
    if (static_cast<std::int64_t>(count) > SCRIPT_MAX_TICKS - out->total_ticks) {
      return fail(error, line,
                  "the script runs longer than " + std::to_string(SCRIPT_MAX_TICKS) + " ticks");
    }
    out->total_ticks += static_cast<std::int64_t>(count);
    out->steps.push_back(ScriptStep{static_cast<std::int64_t>(count),
                                    static_cast<std::uint32_t>(mask)});
  }
  return true;
}

bool input_script_read_text(const std::string& path, std::string* out, std::string* message) {
  std::string& text = *out;
  text.clear();
  // Without waiting: a pipe would hold the open until someone writes to it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  // Saved at once, because the close below may change errno.
  int why = errno;
  // A successful fdopen hands fd to f, and fclose then closes it; only a failed one leaves fd to
  // close here.
  if (f == nullptr && fd >= 0) close(fd);
  bool ok = f != nullptr;
  const char* refused = nullptr;
  struct stat st;
  if (ok && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    refused = "not a regular file";
  } else if (ok && st.st_size > static_cast<off_t>(SCRIPT_MAX_BYTES)) {
    refused = "larger than 64 MiB";
  }
  static_assert(SCRIPT_MAX_BYTES == 64 << 20, "the message names the limit");
  if (ok && refused == nullptr) {
    char buf[65536];
    std::size_t n;
    // A file that grows while it is read is still held to the limit.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= SCRIPT_MAX_BYTES) text.append(buf, n);
    // A file of exactly 64 MiB passes. The loop stops after at most one buffer beyond that, which
    // is enough to show the excess here.
    if (text.size() > SCRIPT_MAX_BYTES) refused = "larger than 64 MiB";
    ok = std::ferror(f) == 0;
    why = errno;
  }
  if (f != nullptr) std::fclose(f);
  if (refused != nullptr) {
    *message = "cannot read input script " + path + ": " + refused;
    return false;
  }
  if (!ok) {
    *message = "cannot read input script " + path + ": " + std::strerror(why);
    return false;
  }
  return true;
}

bool input_script_load(const std::string& path, InputScript* out, std::string* message) {
  // A failed read returns before the parser runs, so out is then left as it was.
  std::string text;
  if (!input_script_read_text(path, &text, message)) return false;
  ScriptError error;
  if (!input_script_parse(text.data(), text.size(), out, &error)) {
    *message = path + ":" + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  return true;
}

bool input_script_next(const InputScript& script, ScriptCursor* cursor, std::uint32_t* mask) {
  // A loop and not a single test, because steps with count 0 must be passed over without using a
  // tick. Steps {2, 0x1}, {0, 0x2}, {1, 0x4} give 0x1, 0x1, 0x4, then false.
  while (cursor->step < script.steps.size() &&
         cursor->used >= script.steps[cursor->step].count) {
    ++cursor->step;
    cursor->used = 0;
  }
  if (cursor->step >= script.steps.size()) {
    *mask = 0;
    return false;
  }
  ++cursor->used;
  *mask = script.steps[cursor->step].mask;
  return true;
}

namespace {

void append_line(const ScriptRun& run, std::string* out) {
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%lld 0x%03x\n", static_cast<long long>(run.count),
                              static_cast<unsigned>(run.mask));
  out->append(buf, static_cast<std::size_t>(n));
}

}  // namespace

void script_run_add(ScriptRun* run, std::uint32_t mask, std::string* out) {
  // A run never grows past what the reader accepts as one count.
  if (run->count > 0 && (mask != run->mask || run->count >= SCRIPT_MAX_TICKS)) {
    append_line(*run, out);
    run->count = 0;
  }
  run->mask = mask;
  run->count += 1;
}

void script_run_flush(ScriptRun* run, std::string* out) {
  if (run->count > 0) append_line(*run, out);
  run->count = 0;
}
