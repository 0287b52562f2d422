// The remembered view: "$XDG_CONFIG_HOME/zelq-block/settings" (default
// "~/.config/zelq-block/settings"), a few "key value" lines written by the game whenever
// the player changes the view, scale or fullscreen with the keys. Parsing and formatting
// are pure; loading and saving are the only file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/view.h"

constexpr std::size_t SETTINGS_MAX_BYTES = 4096;  // a longer file is not ours

struct Settings {
  ViewTurn turn;
  std::int32_t scale;       // 1..8, the windowed scale
  std::int32_t fullscreen;  // 0 or 1
};

// Landscape, scale 1, windowed: the design's window.
Settings settings_default();

// Reads the text of a settings file: lines "view upright|landscape", "scale 1..8",
// "fullscreen yes|no", blank lines and "#" comments; a key left out keeps its default.
// Returns false, with out untouched and the reason (naming the line) in error, for an
// unknown key, a bad value or text longer than SETTINGS_MAX_BYTES.
[[nodiscard]] bool settings_parse(const char* text, std::size_t size, Settings* out, std::string* error);
// The text settings_parse reads back as the same record.
std::string settings_format(const Settings& settings);

// The settings file for these environment values (either may be none): XDG_CONFIG_HOME
// when it is an absolute path, else HOME/.config when HOME is absolute, else "" (no
// settings file).
std::string settings_path(const char* xdg_config_home, const char* home);


enum SettingsLoad { SETTINGS_LOADED, SETTINGS_MISSING, SETTINGS_BAD };
// Reads the file at path into out. SETTINGS_MISSING when there is no such file;
// SETTINGS_BAD, with the reason in error, when it cannot be read or is malformed. out is
// changed only with SETTINGS_LOADED.
SettingsLoad settings_load(const std::string& path, Settings* out, std::string* error);
// Writes the file atomically: a temporary file beside it, written and flushed to disk,
// then renamed over it, so a crash leaves the old file or the new one, never half of
// one. Creates the folder when needed. Returns false with the reason in error.
[[nodiscard]] bool settings_save(const std::string& path, const Settings& settings, std::string* error);
