// The remembered settings: "$XDG_CONFIG_HOME/zelq-block/settings" (default
// "~/.config/zelq-block/settings"), a few "key value" lines written by the game whenever
// the player changes the view, scale, fullscreen or the sound with the keys, and the
// player's own "key" and "pad" lines, which the game reads but never rewrites. Parsing
// and formatting are pure; loading and saving are the only file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/keymap.h"
#include "render/view.h"
#include "sound/sound.h"

constexpr std::size_t SETTINGS_MAX_BYTES = 4096;  // a longer file is not ours

// The game's own lines, one bit each, in Settings::rewrite.
constexpr std::uint32_t SETTINGS_LINE_VIEW = 0x1;
constexpr std::uint32_t SETTINGS_LINE_SCALE = 0x2;
constexpr std::uint32_t SETTINGS_LINE_FULLSCREEN = 0x4;
constexpr std::uint32_t SETTINGS_LINE_MUSIC = 0x8;
constexpr std::uint32_t SETTINGS_LINE_EFFECTS = 0x10;
constexpr std::uint32_t SETTINGS_LINE_MUTE = 0x20;
constexpr std::uint32_t SETTINGS_LINE_DEMO = 0x40;
constexpr std::uint32_t SETTINGS_LINES_ALL = 0x7f;

struct Settings {
  ViewTurn turn = VIEW_LANDSCAPE;
  std::int32_t scale = 1;       // 1..8, the windowed scale
  std::int32_t fullscreen = 0;  // 0 or 1
  SoundLevels sound{};          // "music", "effects", "mute"
  std::int32_t demo = -1;       // "demo yes|no": 1 or 0; -1 when the file says nothing (no demo)
  Keymap keymap = keymap_default();  // with the file's "key" and "pad" lines applied
  std::string text{};  // the file as read, so that settings_format keeps every line it does not rewrite
  // The game's lines (SETTINGS_LINE_*) settings_format rewrites where text has them: the
  // game's save gives those the player changed through the game, so a line edited in
  // the file while the game runs stays. One text lacks is added all the same.
  std::uint32_t rewrite = SETTINGS_LINES_ALL;
};

// Landscape, scale 1, windowed, full volume, today's keys: the design's game.
Settings settings_default();

// Reads the text of a settings file: lines "view upright|landscape", "scale 1..8",
// "fullscreen yes|no", "music 0..100", "effects 0..100", "mute yes|no", "demo yes|no", "key ACTION
// KEY..." and "pad ACTION BUTTON..." (keymap.h), blank lines and "#" comments; a setting
// left out keeps its default, and of two lines for one setting the later counts. A bad
// line is skipped and an unknown one kept for the save; neither costs the rest of the
// file. Returns true with one line per skipped or unknown line in messages ("" when
// none). Returns false, with out untouched and the reason in messages, only for text
// longer than SETTINGS_MAX_BYTES.
[[nodiscard]] bool settings_parse(const char* text, std::size_t size, Settings* out, std::string* messages);
// The text of settings.text with the game's own settings that settings.rewrite names
// rewritten in place (one line each; a second line for the same setting goes), the
// others left as text has them, and those it lacked added at the end; every other line,
// "key" and "pad" lines and unknown ones included, stays as it was.
// Without text, a header comment and the game's settings. "demo" is written only when
// demo is 0 or 1. settings_parse reads it back as the same record when it fits in
// SETTINGS_MAX_BYTES. No line is ever left out: a text that grows past the limit is
// refused by settings_save, never cut.
std::string settings_format(const Settings& settings);
// The "music", "effects" and "mute" lines for levels, as settings_format writes them.
std::string settings_sound_lines(const SoundLevels& levels);
// The same lines and the "demo" line for demo (1 yes, 0 no; none for -1): what the page
// keeps of the settings.
std::string settings_page_lines(const SoundLevels& levels, std::int32_t demo);

// The settings file for these environment values (either may be none): XDG_CONFIG_HOME
// when it is an absolute path, else HOME/.config when HOME is absolute, else "" (no
// settings file).
std::string settings_path(const char* xdg_config_home, const char* home);


enum SettingsLoad { SETTINGS_LOADED, SETTINGS_MISSING, SETTINGS_BAD };
// Reads the file at path into out, opened without waiting. SETTINGS_MISSING when there is
// no such file; SETTINGS_BAD, with the reason in error, when it cannot be read, is not a
// regular file (a folder, pipe or device) or is too long. out is
// changed only with SETTINGS_LOADED; error then holds settings_parse's messages about
// skipped or unknown lines, each naming the file.
SettingsLoad settings_load(const std::string& path, Settings* out, std::string* error);
// Reads the file at path again and rewrites only the game's own lines in it with the
// values of settings (settings.text is not used: lines the player added while the game
// ran stay). Written by the rule for every file the game writes (atomic_file_replace):
// a crash leaves the old file or the new one, a link stays a link, the mode is kept, a
// read-only file or one that is not a regular file is refused. Creates the folder when
// needed. Refused, the file left as it is, when it cannot be read now or the text would
// pass SETTINGS_MAX_BYTES. Returns false with a one-line reason in error.
[[nodiscard]] bool settings_save(const std::string& path, const Settings& settings, std::string* error);
