// The settings reader: any bytes are read without undefined behaviour, a refused text
// leaves the record as it was, a read text costs no good line to a bad one, and what the
// writer makes of it, when it fits, reads back as the same record, keys included, and is
// written the same way again.
#include "app/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings got{VIEW_UPRIGHT, 7, 1};
  std::string messages;
  const bool good = settings_parse(reinterpret_cast<const char*>(data), size, &got, &messages);
  if (!good) {
    FUZZ_CHECK(!messages.empty());
    FUZZ_CHECK(got.turn == VIEW_UPRIGHT && got.scale == 7 && got.fullscreen == 1);
    return 0;
  }
  FUZZ_CHECK(got.scale >= 1 && got.scale <= 8);
  FUZZ_CHECK(got.fullscreen == 0 || got.fullscreen == 1);
  FUZZ_CHECK(got.sound.music >= 0 && got.sound.music <= SOUND_LEVEL_MAX);
  FUZZ_CHECK(got.sound.effects >= 0 && got.sound.effects <= SOUND_LEVEL_MAX);
  FUZZ_CHECK(got.sound.mute == 0 || got.sound.mute == 1);
  FUZZ_CHECK(got.keymap.keys.count <= KEYMAP_MAX_BINDINGS && got.keymap.pad.count <= KEYMAP_MAX_BINDINGS);
  // Escape quits whatever the file says.
  FUZZ_CHECK(keymap_key(got.keymap, SDLK_ESCAPE, KMOD_NONE, VIEW_LANDSCAPE).quit == 1);
  const std::string text = settings_format(got);
  // Every line read is kept: a text that no longer fits is refused by the save, never cut.
  if (text.size() > SETTINGS_MAX_BYTES) return 0;
  Settings again{VIEW_UPRIGHT, 7, 1};
  FUZZ_CHECK(settings_parse(text.data(), text.size(), &again, &messages));
  FUZZ_CHECK(again.turn == got.turn && again.scale == got.scale && again.fullscreen == got.fullscreen);
  FUZZ_CHECK(again.sound == got.sound);
  FUZZ_CHECK(keymap_describe(again.keymap) == keymap_describe(got.keymap));
  FUZZ_CHECK(settings_format(again) == text);
  return 0;
}
