// One piece of the sound list turned into an entry.
#include "sound/sound.h"

#include <cstring>

namespace {

constexpr int MIN_PIECE = 6;  // a piece of 5 characters or fewer holds no path
constexpr int PATH_START = 5;

int is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

SoundListEntry sound_list_parse(const char* piece) {
  SoundListEntry entry{};
  entry.kind = SOUND_LIST_IGNORED;
  // The reader never hands over more than 254 characters; a longer string counts
  // only up to there.
  const std::size_t length = strnlen(piece, SOUND_LIST_BUFFER - 1);
  if (length < MIN_PIECE) return entry;
  if (piece[0] != 'M' && piece[0] != 'S') return entry;
  const SoundListKind kind = piece[0] == 'M' ? SOUND_LIST_MUSIC : SOUND_LIST_EFFECT;
  // Any character counts by its distance from '0'; the result is range-checked below.
  const int number = 100 * (piece[1] - '0') + 10 * (piece[2] - '0') + (piece[3] - '0');
  const int slots = kind == SOUND_LIST_MUSIC ? MUSIC_SLOTS : EFFECT_SLOTS;
  if (number < 0 || number >= slots) return entry;

  // At most 254 - 5 characters, so the path always fits with its NUL.
  const std::size_t path_length = length - PATH_START;
  std::memcpy(entry.path.data(), piece + PATH_START, path_length);
  entry.path[path_length] = '\0';
  // Trim the line end: the last character if CR or LF, then (when the path had more
  // than one character) the one before it if CR or LF. Nothing else is trimmed.
  char* path = entry.path.data();
  if (is_line_end(path[path_length - 1])) path[path_length - 1] = '\0';
  if (path_length > 1 && is_line_end(path[path_length - 2])) path[path_length - 2] = '\0';
  entry.kind = kind;
  entry.number = number;
  return entry;
}
