#include "app/settings.h"

#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "app/user_folders.h"

namespace {

constexpr const char* SETTINGS_HEADER = "# zelq-block settings, rewritten by the game when the view changes\n";

// The characters of one line, without its end and without spaces around it.
struct Line {
  const char* begin;
  const char* end;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Line trimmed(const char* begin, const char* end) {
  while (begin < end && is_space(*begin)) ++begin;
  while (end > begin && is_space(end[-1])) --end;
  return {begin, end};
}

bool equals(const char* begin, const char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  return static_cast<std::size_t>(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// Applies one "key value" line to settings; false when it is not one we know.
bool apply_line(Line line, Settings* settings) {
  const char* key_end = line.begin;
  while (key_end < line.end && !is_space(*key_end)) ++key_end;
  const Line value = trimmed(key_end, line.end);
  if (equals(line.begin, key_end, "view")) {
    if (equals(value.begin, value.end, "upright")) {
      settings->turn = VIEW_UPRIGHT;
    } else if (equals(value.begin, value.end, "landscape")) {
      settings->turn = VIEW_LANDSCAPE;
    } else {
      return false;
    }
    return true;
  }
  if (equals(line.begin, key_end, "scale")) {
    if (value.end - value.begin != 1 || *value.begin < '1' || *value.begin > '8') return false;
    settings->scale = *value.begin - '0';
    return true;
  }
  if (equals(line.begin, key_end, "fullscreen")) {
    if (equals(value.begin, value.end, "yes")) {
      settings->fullscreen = 1;
    } else if (equals(value.begin, value.end, "no")) {
      settings->fullscreen = 0;
    } else {
      return false;
    }
    return true;
  }
  return false;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

Settings settings_default() { return Settings{VIEW_LANDSCAPE, 1, 0}; }

bool settings_parse(const char* text, std::size_t size, Settings* out, std::string* error) {
  if (size > SETTINGS_MAX_BYTES) {
    *error = "longer than " + std::to_string(SETTINGS_MAX_BYTES) + " bytes";
    return false;
  }
  Settings settings = settings_default();
  const char* end = text + size;
  int number = 0;
  for (const char* at = text; at < end;) {
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (line_end == nullptr) line_end = end;
    ++number;
    const Line line = trimmed(at, line_end);
    at = line_end + 1;
    if (line.begin == line.end || *line.begin == '#') continue;
    if (std::memchr(line.begin, '\0', static_cast<std::size_t>(line.end - line.begin)) != nullptr ||
        !apply_line(line, &settings)) {
      *error = "line " + std::to_string(number) + " is not \"view upright|landscape\", "
               "\"scale 1..8\" or \"fullscreen yes|no\"";
      return false;
    }
  }
  *out = settings;
  return true;
}

std::string settings_format(const Settings& settings) {
  std::string text = SETTINGS_HEADER;
  text += settings.turn == VIEW_UPRIGHT ? "view upright\n" : "view landscape\n";
  text += "scale " + std::to_string(settings.scale) + "\n";
  text += settings.fullscreen != 0 ? "fullscreen yes\n" : "fullscreen no\n";
  return text;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
  const std::string base = xdg_folder(xdg_config_home, home, ".config");
  return base.empty() ? base : base + "/zelq-block/settings";
}


SettingsLoad settings_load(const std::string& path, Settings* out, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return SETTINGS_MISSING;
    *error = reason("cannot read", path);
    return SETTINGS_BAD;
  }
  std::string text(SETTINGS_MAX_BYTES + 1, '\0');
  const std::size_t size = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path;
    return SETTINGS_BAD;
  }
  std::string why;
  if (!settings_parse(text.data(), size, out, &why)) {
    *error = path + ": " + why;
    return SETTINGS_BAD;
  }
  return SETTINGS_LOADED;
}

bool settings_save(const std::string& path, const Settings& settings, std::string* error) {
  const std::string folder = folder_of(path);
  if (!make_user_folders(folder)) {
    *error = reason("cannot create the folder", folder);
    return false;
  }
  const std::string text = settings_format(settings);
  // 0644 less the umask, as a plain create of the file would give.
  const mode_t mode = 0644 & atomic_file_new_mode();
  if (atomic_file_write(path, text.data(), text.size(), mode) != ATOMIC_DONE) {
    *error = reason("cannot write", path);
    return false;
  }
  return true;
}
