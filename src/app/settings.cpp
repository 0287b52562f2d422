/*
 * Turns settings text into a record and back, and carries that text between disk and memory.
 * Loading reads a bounded amount, parses it line by line over the defaults and keeps the raw text
 * in the record. Saving reads the file afresh and passes it through settings_format, which swaps
 * in the game's own lines and copies the rest. Both directions use the same line splitter and the
 * same name table, so a line is recognised alike when it is read and when it is rewritten.
 */
#include "app/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "app/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace {

constexpr const char* SETTINGS_HEADER = "# zelq-block settings, rewritten by the game when the view or sound changes\n";

// The characters of one line, without its end and without spaces around it.
struct Line {
  const char* begin;
  const char* end;
};

// A carriage return counts as space, so a file with CRLF line ends parses like any other;
// for_each_line has already cut the newline.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Line trimmed(const char* begin, const char* end) {
  while (begin < end && is_space(*begin)) ++begin;
  while (end > begin && is_space(end[-1])) --end;
  return {begin, end};
}

// The length is compared first, so "mus" does not match "music" and memcmp stays inside the line.
bool equals(const char* begin, const char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  return static_cast<std::size_t>(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// The settings the game writes itself, in the order a new file lists them.
enum KnownKey {
  // These values index KNOWN_NAMES and KNOWN_VALUES and give each line's bit in Settings::rewrite.
  // A new key goes before KNOWN_COUNT and needs an entry in both tables, a bit, and a case in
  // apply_known and known_line.
  KNOWN_VIEW, KNOWN_SCALE, KNOWN_FULLSCREEN, KNOWN_MUSIC, KNOWN_EFFECTS, KNOWN_MUTE, KNOWN_DEMO, KNOWN_COUNT
};
static_assert(SETTINGS_LINE_VIEW == 1u << KNOWN_VIEW && SETTINGS_LINE_SCALE == 1u << KNOWN_SCALE &&
              SETTINGS_LINE_FULLSCREEN == 1u << KNOWN_FULLSCREEN && SETTINGS_LINE_MUSIC == 1u << KNOWN_MUSIC &&
              SETTINGS_LINE_EFFECTS == 1u << KNOWN_EFFECTS && SETTINGS_LINE_MUTE == 1u << KNOWN_MUTE &&
              SETTINGS_LINE_DEMO == 1u << KNOWN_DEMO && SETTINGS_LINES_ALL == (1u << KNOWN_COUNT) - 1,
              "the line bits follow the known lines");
constexpr std::array<const char*, KNOWN_COUNT> KNOWN_NAMES = {"view",    "scale", "fullscreen", "music",
                                                              "effects", "mute",  "demo"};
constexpr std::array<const char*, KNOWN_COUNT> KNOWN_VALUES = {"upright|landscape", "1..8",   "yes|no", "0..100",
                                                               "0..100",            "yes|no", "yes|no"};

const char* word_end(Line line) {
  const char* at = line.begin;
  while (at < line.end && !is_space(*at)) ++at;
  return at;
}

// KNOWN_COUNT when the line is not one of the game's own settings.
int known_key(Line line) {
  const char* end = word_end(line);
  for (int k = 0; k < KNOWN_COUNT; ++k) {
    if (equals(line.begin, end, KNOWN_NAMES[k])) return k;
  }
  return KNOWN_COUNT;
}

bool yes_no(Line value, std::int32_t* out) {
  if (equals(value.begin, value.end, "yes")) {
    *out = 1;
  } else if (equals(value.begin, value.end, "no")) {
    *out = 0;
  } else {
    return false;
  }
  return true;
}

// "0".."100" in plain decimal, at most three digits.
bool level(Line value, std::int32_t* out) {
  const std::ptrdiff_t n = value.end - value.begin;
  // The digit limit also keeps v from overflowing: at most 999 is built before the range check.
  // "070" passes as 70, while "101", "+5" and an empty value are refused.
  if (n < 1 || n > 3) return false;
  std::int32_t v = 0;
  for (const char* c = value.begin; c < value.end; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + (*c - '0');
  }
  if (v > SOUND_LEVEL_MAX) return false;
  *out = v;
  return true;
}

// Applies one of the game's own settings; false when its value is not one we know.
bool apply_known(int key, Line line, Settings* settings) {
  // "music   70" leaves "70" here. A name with nothing after it leaves an empty value, which each
  // case below refuses.
  const Line value = trimmed(word_end(line), line.end);
  switch (key) {
    case KNOWN_VIEW:
      if (equals(value.begin, value.end, "upright")) {
        settings->turn = VIEW_UPRIGHT;
      } else if (equals(value.begin, value.end, "landscape")) {
        settings->turn = VIEW_LANDSCAPE;
      } else {
        return false;
      }
      return true;
    case KNOWN_SCALE:
      // The length is tested first, so an empty value is never dereferenced and "10" is not taken
      // for 1.
      if (value.end - value.begin != 1 || *value.begin < '1' || *value.begin > '8') return false;
      settings->scale = *value.begin - '0';
      return true;
    case KNOWN_FULLSCREEN: return yes_no(value, &settings->fullscreen);
    case KNOWN_MUSIC: return level(value, &settings->sound.music);
    case KNOWN_EFFECTS: return level(value, &settings->sound.effects);
    case KNOWN_MUTE: return yes_no(value, &settings->sound.mute);
    case KNOWN_DEMO: return yes_no(value, &settings->demo);
    default: return false;
  }
}

std::string known_line(int key, const Settings& s) {
  std::string value;
  switch (key) {
    case KNOWN_VIEW: value = s.turn == VIEW_UPRIGHT ? "upright" : "landscape"; break;
    case KNOWN_SCALE: value = std::to_string(s.scale); break;
    case KNOWN_FULLSCREEN: value = s.fullscreen != 0 ? "yes" : "no"; break;
    case KNOWN_MUSIC: value = std::to_string(s.sound.music); break;
    case KNOWN_EFFECTS: value = std::to_string(s.sound.effects); break;
    case KNOWN_DEMO: value = s.demo != 0 ? "yes" : "no"; break;
    // Mute is written by the default branch, so a key without a case of its own would come out
    // with mute's value.
    default: value = s.sound.mute != 0 ? "yes" : "no"; break;
  }
  return std::string(KNOWN_NAMES[key]) + " " + value + "\n";
}

// Calls each(number, raw, line) for every line of text: raw with its spaces, without
// the line end; line trimmed.
template <typename Each>
void for_each_line(const char* text, std::size_t size, Each each) {
  const char* end = text + size;
  int number = 0;
  for (const char* at = text; at < end;) {
    // The search is bounded by size, not by a terminator, so a zero byte in the text does not end
    // it early.
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    // A last line without a newline is still passed on, while a text that ends in one gives no
    // extra empty line.
    if (line_end == nullptr) line_end = end;
    each(++number, Line{at, line_end}, trimmed(at, line_end));
    at = line_end + 1;
  }
}

std::string quoted(Line line) {
  constexpr std::ptrdiff_t SHOWN = 40;  // enough to recognise the line by
  std::string text(line.begin, static_cast<std::size_t>(std::min(line.end - line.begin, SHOWN)));
  for (char& c : text) {
    // Control bytes and those beyond ASCII become "?", so a message cannot carry terminal codes
    // from the file. The cast keeps bytes from 0x80 up from comparing as negative where char is
    // signed.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  return "\"" + text + (line.end - line.begin > SHOWN ? "...\"" : "\"");
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For "/settings" the slash is at 0 and substr would give an empty name, hence "/";
  // "/a/b/settings" gives "/a/b".
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string reason(const std::string& what, const std::string& path) {
  // Takes errno as it stands, so nothing that may change it can come between the failure and this
  // call.
  return what + " " + path + ": " + std::strerror(errno);
}

// The file's text, at most one byte past SETTINGS_MAX_BYTES so a longer one shows.
// SETTINGS_MISSING when there is none; SETTINGS_BAD with the reason when it cannot be
// read or is not a regular file (a pipe is never waited on).
SettingsLoad read_text(const std::string& path, std::string* text, std::string* error) {
  ReadOpen status;
  std::FILE* file = regular_file_open(path, &status);
  if (file == nullptr) {
    if (status == READ_OPEN_MISSING) return SETTINGS_MISSING;
    *error = "cannot read " + path + ": " + regular_file_why(status);
    return SETTINGS_BAD;
  }
  // The extra byte tells a full file from one too long: 4096 bytes read back as 4096, anything
  // longer as 4097, which the callers then refuse.
  text->assign(SETTINGS_MAX_BYTES + 1, '\0');
  const std::size_t size = std::fread(text->data(), 1, text->size(), file);
  // A short read means either the end of the file or an error; only ferror tells them apart, and
  // it must be asked before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path;
    return SETTINGS_BAD;
  }
  text->resize(size);
  return SETTINGS_LOADED;
}

}  // namespace

Settings settings_default() { return Settings{}; }

bool settings_parse(const char* text, std::size_t size, Settings* out, std::string* messages) {
  messages->clear();
  if (size > SETTINGS_MAX_BYTES) {
    *messages = "longer than " + std::to_string(SETTINGS_MAX_BYTES) + " bytes";
    return false;
  }
  // Built apart from out and copied over it at the end, so a setting the text leaves out returns
  // to its default instead of keeping what out held.
  Settings settings = settings_default();
  settings.text.assign(text, size);
  for_each_line(text, size, [&](int number, Line, Line line) {
    // Blank and comment lines are passed over but still counted, so the number in a message
    // matches the one an editor shows.
    if (line.begin == line.end || *line.begin == '#') return;
    const std::string where = "line " + std::to_string(number) + " ";
    if (std::memchr(line.begin, '\0', static_cast<std::size_t>(line.end - line.begin)) != nullptr) {
      *messages += where + "is not text, skipped\n";
      return;
    }
    const int key = known_key(line);
    if (key != KNOWN_COUNT) {
      // A refused value leaves the field alone, so "music 70" followed by "music 200" ends with 70
      // and one message.
      if (!apply_known(key, line, &settings)) {
        *messages += where + quoted(line) + " skipped: give \"" + KNOWN_NAMES[key] + " " + KNOWN_VALUES[key] + "\"\n";
      }
      return;
    }
    const char* first_end = word_end(line);
    if (equals(line.begin, first_end, "key") || equals(line.begin, first_end, "pad")) {
      std::string why;
      if (!keymap_apply_line(&settings.keymap, line.begin, line.end, number, &why)) {
        *messages += where + quoted(line) + " skipped: " + why + "\n";
      }
      return;
    }
    *messages += where + quoted(line) + " is not a setting this version knows, kept as it is\n";
  });
  *messages += keymap_unbound(settings.keymap);
  *out = settings;
  return true;
}

std::string settings_format(const Settings& settings) {
  // Marks the settings the new text already has, which drops a repeated line and tells the last
  // loop what to add.
  std::array<bool, KNOWN_COUNT> written{};
  std::string text = settings.text.empty() ? SETTINGS_HEADER : "";
  // The demo is the player's (or the launcher's) to choose: without a choice its line,
  // whatever it holds, stays as it is, and none is added.
  const auto unchosen = [&](int key) { return key == KNOWN_DEMO && settings.demo < 0; };
  for_each_line(settings.text.data(), settings.text.size(), [&](int, Line raw, Line line) {
    int key = line.begin != line.end && *line.begin != '#' ? known_key(line) : KNOWN_COUNT;
    if (unchosen(key)) key = KNOWN_COUNT;
    // With rewrite at SETTINGS_LINE_MUSIC alone, a "scale 3" in the text is copied as it stands,
    // and marking it written keeps a second scale line from being added at the end.
    if (key != KNOWN_COUNT && (settings.rewrite & (1u << key)) == 0) {
      written[key] = true;  // the file's own, kept as it is
      key = KNOWN_COUNT;
    }
    if (key == KNOWN_COUNT) {
      // Copies the raw line, spaces included. The newline is added even where the last line had
      // none, so a setting appended later starts on its own line.
      text.append(raw.begin, static_cast<std::size_t>(raw.end - raw.begin)).push_back('\n');
    } else if (!written[key]) {
      // With music at 70 and its bit set, "music 50", "# x", "music 60" becomes "music 70", "# x":
      // the first is replaced where it stood and the second dropped.
      text += known_line(key, settings);
      written[key] = true;
    }
  });
  for (int key = 0; key < KNOWN_COUNT; ++key) {
    if (!written[key] && !unchosen(key)) text += known_line(key, settings);
  }
  return text;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
  const std::string base = xdg_folder(xdg_config_home, home, ".config");
  return base.empty() ? base : base + "/zelq-block/settings";
}


SettingsLoad settings_load(const std::string& path, Settings* out, std::string* error) {
  std::string text;
  // A missing or unreadable file returns here with out unchanged; error is set only for
  // SETTINGS_BAD.
  if (const SettingsLoad read = read_text(path, &text, error); read != SETTINGS_LOADED) return read;
  std::string why;
  if (!settings_parse(text.data(), text.size(), out, &why)) {
    *error = path + ": " + why;
    return SETTINGS_BAD;
  }
  // One message per line, each naming the file.
  error->clear();
  // Each message has to end in a newline, keymap_unbound's included, since finding it is what
  // moves at forward.
  for (std::size_t at = 0; at < why.size();) {
    const std::size_t end = why.find('\n', at);
    *error += path + ": " + why.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return SETTINGS_LOADED;
}

bool settings_save(const std::string& path, const Settings& settings, std::string* error) {
  // The file as it is now, with what the player wrote while the game ran: only the
  // game's own lines change.
  Settings now = settings;
  // Cleared so that a missing file leaves the text empty, and settings_format then starts a new
  // one with the header.
  now.text.clear();
  if (read_text(path, &now.text, error) == SETTINGS_BAD) return false;
  // An overlong file was read only in part, so writing it back would cut off its end.
  if (now.text.size() > SETTINGS_MAX_BYTES) {
    *error = path + " is longer than " + std::to_string(SETTINGS_MAX_BYTES) + " bytes, left as it is";
    return false;
  }
  const std::string text = settings_format(now);
  // Added lines can push a file that was just short enough over the limit, and settings_load would
  // then refuse it.
  if (text.size() > SETTINGS_MAX_BYTES) {
    *error = path + " would grow past " + std::to_string(SETTINGS_MAX_BYTES) + " bytes, left as it is";
    return false;
  }
  const std::string folder = folder_of(path);
  if (!make_user_folders(folder)) {
    *error = reason("cannot create the folder", folder);
    return false;
  }
  const AtomicResult result = atomic_file_replace(path, text.data(), text.size());
  if (result != ATOMIC_DONE) {
    *error = "cannot write " + path + ": " + atomic_file_why(result);
    return false;
  }
  return true;
}

std::string settings_sound_lines(const SoundLevels& levels) {
  // The defaults only fill out the record; known_line reads nothing but the sound fields for these
  // three keys.
  Settings settings = settings_default();
  settings.sound = levels;
  return known_line(KNOWN_MUSIC, settings) + known_line(KNOWN_EFFECTS, settings) + known_line(KNOWN_MUTE, settings);
}

std::string settings_page_lines(const SoundLevels& levels, std::int32_t demo) {
  Settings settings = settings_default();
  settings.demo = demo;
  // The range test is needed because known_line writes any value but 0 as "yes", -1 included.
  return settings_sound_lines(levels) + (demo == 0 || demo == 1 ? known_line(KNOWN_DEMO, settings) : "");
}
