// The volume and mute keys: the levels a batch of requests leaves and what the notice says.
#include "app/sound_keys.h"

#include <gtest/gtest.h>

namespace {

// Each row checks one step of 10 with its clamp to 0..100, or the mute flag; a volume step also
// clears mute, so {50, 50, 1} with music up gives {60, 50, 0}.
TEST(SoundKeys, StepsMuteAndTheNotice) {
  struct Case {
    const char* name;
    // The values are music percent, effects percent and the mute flag, in that order.
    SoundLevels from;
    std::uint32_t requests;
    SoundLevels want;
    const char* notice;
  };
  const SoundLevels full{};
  const Case cases[] = {
      {"M mutes", full, INPUT_REQ_MUTE, {100, 100, 1}, "MUTE"},
      {"M again unmutes", {100, 100, 1}, INPUT_REQ_MUTE, full, "SOUND ON"},
      {"[ turns the music down", full, INPUT_REQ_MUSIC_DOWN, {90, 100, 0}, "MUSIC 90"},
      {"] stops at 100", full, INPUT_REQ_MUSIC_UP, full, "MUSIC 100"},
      {"[ stops at 0", {5, 100, 0}, INPUT_REQ_MUSIC_DOWN, {0, 100, 0}, "MUSIC 0"},
      {"] from 95 stops at 100", {95, 100, 0}, INPUT_REQ_MUSIC_UP, full, "MUSIC 100"},
      {"Shift [ turns the effects down", full, INPUT_REQ_EFFECTS_DOWN, {100, 90, 0}, "EFFECTS 90"},
      {"Shift ] from 0", {100, 0, 0}, INPUT_REQ_EFFECTS_UP, {100, 10, 0}, "EFFECTS 10"},
      {"a step while muted unmutes", {50, 50, 1}, INPUT_REQ_MUSIC_UP, {60, 50, 0}, "MUSIC 60"},
      {"other requests change nothing", {50, 50, 1}, INPUT_REQ_PAUSE | INPUT_REQ_TURN, {50, 50, 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SoundLevels got = sound_keys_apply(c.from, c.requests);
    EXPECT_EQ(got, c.want);
    // The notice is made from the levels after the change, so music going down from 5 must read
    // "MUSIC 0"; requests without a sound key give an empty text.
    EXPECT_EQ(sound_keys_notice(got, c.requests), c.notice);
  }
}

// Percent is scaled to the mixer's 0..128 range: 70 * 128 / 100 = 89.6 must give 90, where plain
// integer division would give 89.
TEST(SoundKeys, MixerVolumeRoundsToTheNearest) {
  EXPECT_EQ(sound_mixer_volume(0), 0);
  EXPECT_EQ(sound_mixer_volume(30), 38);  // 38.4
  EXPECT_EQ(sound_mixer_volume(50), 64);
  EXPECT_EQ(sound_mixer_volume(70), 90);  // 89.6
  EXPECT_EQ(sound_mixer_volume(100), MIX_MAX_VOLUME);
}

}  // namespace
