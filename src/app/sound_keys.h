// The volume and mute keys, kept apart from SDL and the mixer: what a batch of requests
// makes of the sound levels, and the words the notice shows for it. The desktop's session
// and the page both act on them the same way.
#pragma once

#include <cstdint>
#include <string>

#include "input/input.h"
#include "sound/sound.h"

constexpr std::uint32_t SOUND_KEYS = INPUT_REQ_MUTE | INPUT_REQ_MUSIC_UP | INPUT_REQ_MUSIC_DOWN |
                                     INPUT_REQ_EFFECTS_UP | INPUT_REQ_EFFECTS_DOWN;

// M toggles mute; [ and ] step the music by SOUND_LEVEL_STEP, Shift with them the
// effects, each within 0..100. A step while muted unmutes, so the player hears it.
// Other bits are ignored.
SoundLevels sound_keys_apply(SoundLevels levels, std::uint32_t requests);
// What the notice says after requests made levels: "MUTE", "SOUND ON", "MUSIC 70" or
// "EFFECTS 40"; "" when requests hold none of SOUND_KEYS.
std::string sound_keys_notice(const SoundLevels& levels, std::uint32_t requests);
