/*
 * Turns request bits into new sound levels and a short notice. The notice prints the levels it is
 * given, so it needs the result of sound_keys_apply, not the levels before it.
 */
#include "app/sound_keys.h"

#include <algorithm>

namespace {

std::int32_t step(std::int32_t level, std::uint32_t requests, std::uint32_t up, std::uint32_t down) {
  if ((requests & up) != 0) level += SOUND_LEVEL_STEP;
  if ((requests & down) != 0) level -= SOUND_LEVEL_STEP;
  // Up and down in one batch cancel out before the clamp.
  return std::clamp(level, std::int32_t{0}, SOUND_LEVEL_MAX);
}

}  // namespace

SoundLevels sound_keys_apply(SoundLevels levels, std::uint32_t requests) {
  if ((requests & INPUT_REQ_MUTE) != 0) levels.mute = levels.mute != 0 ? 0 : 1;
  // Comes after the toggle, so mute and a volume step together end unmuted.
  if ((requests & (SOUND_KEYS & ~INPUT_REQ_MUTE)) != 0) levels.mute = 0;
  levels.music = step(levels.music, requests, INPUT_REQ_MUSIC_UP, INPUT_REQ_MUSIC_DOWN);
  levels.effects = step(levels.effects, requests, INPUT_REQ_EFFECTS_UP, INPUT_REQ_EFFECTS_DOWN);
  return levels;
}

std::string sound_keys_notice(const SoundLevels& levels, std::uint32_t requests) {
  // Effects win when one batch steps both.
  if ((requests & (INPUT_REQ_EFFECTS_UP | INPUT_REQ_EFFECTS_DOWN)) != 0) {
    return "EFFECTS " + std::to_string(levels.effects);
  }
  if ((requests & (INPUT_REQ_MUSIC_UP | INPUT_REQ_MUSIC_DOWN)) != 0) return "MUSIC " + std::to_string(levels.music);
  if ((requests & INPUT_REQ_MUTE) != 0) return levels.mute != 0 ? "MUTE" : "SOUND ON";
  return "";
}
