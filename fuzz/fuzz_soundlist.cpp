// The sound list reader: the file is cut into pieces of at most 254 characters as the
// game reads it, and every piece parses to an entry inside its table with a terminated
// path, or to nothing.
#include "fuzz_support.h"
#include "sound/sound.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = open_bytes(data, size);
  if (file == nullptr) return 0;
  char piece[SOUND_LIST_BUFFER];
  while (std::fgets(piece, SOUND_LIST_BUFFER, file) != nullptr) {
    const SoundListEntry entry = sound_list_parse(piece);
    const std::size_t length = strnlen(entry.path.data(), entry.path.size());
    FUZZ_CHECK(length < entry.path.size());
    switch (entry.kind) {
      case SOUND_LIST_IGNORED:
        FUZZ_CHECK(length == 0);
        break;
      case SOUND_LIST_MUSIC:
        FUZZ_CHECK(entry.number >= 0 && entry.number < MUSIC_SLOTS);
        FUZZ_CHECK(length < SOUND_LIST_BUFFER - 5);
        break;
      case SOUND_LIST_EFFECT:
        FUZZ_CHECK(entry.number >= 0 && entry.number < EFFECT_SLOTS);
        FUZZ_CHECK(length < SOUND_LIST_BUFFER - 5);
        break;
      default:
        FUZZ_CHECK(!"unknown entry kind");
    }
  }
  std::fclose(file);
  return 0;
}
