#include "sound/sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

Uint32 sample_bytes(int effect) {
  const Mix_Chunk* chunk = sound_effect_sample(effect);
  return chunk != nullptr ? chunk->alen : 0;
}

// SDL with audio on the dummy driver, a scratch folder, and the sound module opened on
// the given list (none: no list file) and closed afterwards.
class SoundSession {
 public:
  explicit SoundSession(const char* list) : sdl_(SDL_INIT_AUDIO) {
    write_file("data/short.wav", wav_bytes(100));
    write_file("data/other.wav", wav_bytes(200));
    write_file("data/long.wav", wav_bytes(22050));  // one second: still playing in a test
    if (list != nullptr) write_file("data/sounddat.lst", list);
    sound_open();
  }
  ~SoundSession() {
    if (sound_audio_ok()) {
      sound_close();
    } else {
      Mix_CloseAudio();  // a missing list leaves the device open
    }
  }

 private:
  TempWorkDir dir_;
  SdlSession sdl_;
};

}  // namespace

TEST(SoundListLine, ParsesKindNumberAndPath) {
  struct Case {
    const char* piece;
    SoundListKind kind;
    int number;
    const char* path;
  };
  const Case cases[] = {
      {"M001 music.ogg\n", SOUND_LIST_MUSIC, 1, "music.ogg"},
      {"S004_a.wav\r\n", SOUND_LIST_EFFECT, 4, "a.wav"},  // any separator
      {"M001\n", SOUND_LIST_IGNORED, 0, ""},              // 5 characters
      {"M001 x\n", SOUND_LIST_MUSIC, 1, "x"},             // 7 characters
      {"M002 y", SOUND_LIST_MUSIC, 2, "y"},               // last line, no LF
      {"M001  both ends \n", SOUND_LIST_MUSIC, 1, " both ends "},
      {"M001 \r\n", SOUND_LIST_MUSIC, 1, ""},
      {"M001 ab\r\r", SOUND_LIST_MUSIC, 1, "ab"},
      {"M001 a\rb", SOUND_LIST_MUSIC, 1, "a"},  // the second-to-last CR still cuts
      {"# M001 x\n", SOUND_LIST_IGNORED, 0, ""},
      {" S001 x\n", SOUND_LIST_IGNORED, 0, ""},
      {"m001 x\n", SOUND_LIST_IGNORED, 0, ""},
      {"M031 x\n", SOUND_LIST_MUSIC, 31, "x"},
      {"M032 x\n", SOUND_LIST_IGNORED, 0, ""},
      {"S063 x\n", SOUND_LIST_EFFECT, 63, "x"},
      {"S064 x\n", SOUND_LIST_IGNORED, 0, ""},
      {"S00: x\n", SOUND_LIST_EFFECT, 10, "x"},  // ':' counts as 10
      {"S0/1 x\n", SOUND_LIST_IGNORED, 0, ""},   // -9
      {"SAAA x\n", SOUND_LIST_IGNORED, 0, ""},   // 1887
  };
  for (const Case& c : cases) {
    const SoundListEntry e = sound_list_parse(c.piece);
    EXPECT_EQ(e.kind, c.kind) << c.piece;
    if (c.kind != SOUND_LIST_IGNORED) {
      EXPECT_EQ(e.number, c.number) << c.piece;
    }
    EXPECT_STREQ(e.path.data(), c.path) << c.piece;
  }
}

TEST(SoundList, LineEndsDoNotChangeTheEntries) {
  const char* lists[] = {
      "# effects\nS001 data/short.wav\nS004 data/short.wav\nS004 data/other.wav\n"
      "S005 data/none.wav\nM001 data/m1.ogg\nM011 data/end.ogg",
      "# effects\r\nS001 data/short.wav\r\nS004 data/short.wav\r\nS004 data/other.wav\r\n"
      "S005 data/none.wav\r\nM001 data/m1.ogg\r\nM011 data/end.ogg",
  };
  for (const char* list : lists) {
    SoundSession session(list);
    EXPECT_EQ(sound_audio_ok(), 1);
    EXPECT_EQ(sample_bytes(1), 400u);
    EXPECT_EQ(sample_bytes(4), 800u);  // the later entry wins
    EXPECT_EQ(sound_effect_sample(5), nullptr);
    EXPECT_STREQ(sound_music_path(1), "data/m1.ogg");
    EXPECT_STREQ(sound_music_path(11), "data/end.ogg");  // the last line, without LF
    EXPECT_STREQ(sound_music_path(2), "");
  }
}

TEST(SoundList, LongLineIsReadAsTwoPieces) {
  const std::string first = "M003 " + std::string(249, 'a');  // 254 characters
  const std::string second = "M005 " + std::string(41, 'b');  // the other 46
  SoundSession session((first + second + "\n").c_str());
  EXPECT_EQ(sound_music_path(3), std::string(249, 'a'));
  EXPECT_EQ(sound_music_path(5), std::string(41, 'b'));
}

TEST(SoundList, EmptyOrCommentOnlyListLeavesSoundOnButSilent) {
  for (const char* list : {"", "# nothing here\n#\n   \n"}) {
    SoundSession session(list);
    EXPECT_EQ(sound_audio_ok(), 1);
    for (int n = 0; n < EFFECT_SLOTS; ++n) EXPECT_EQ(sound_effect_sample(n), nullptr);
    effect_play(SE_BLOCK);
    music_play_loop(1);
    EXPECT_EQ(sound_next_channel(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
  }
}

TEST(SoundList, MissingListSwitchesSoundOff) {
  SoundSession session(nullptr);
  EXPECT_EQ(sound_audio_ok(), 0);
  effect_play(SE_BLOCK);
  EXPECT_EQ(sound_next_channel(), 0);
}

TEST(EffectChannels, RotateOverEightAndSkipCallsThatPlayNothing) {
  SoundSession session("S001 data/long.wav\nS031 data/long.wav\nS040 data/short.wav\n");
  ASSERT_NE(sound_effect_sample(40), nullptr);  // loaded, but never played
  for (int i = 1; i <= 8; ++i) {
    effect_play(1);
    EXPECT_EQ(sound_next_channel(), i % EFFECT_CHANNELS);
  }
  for (int channel = 0; channel < EFFECT_CHANNELS; ++channel) EXPECT_TRUE(Mix_Playing(channel));
  Mix_HaltChannel(3);
  effect_play(1);  // the ninth cuts off channel 0 although channel 3 is idle
  EXPECT_EQ(sound_next_channel(), 1);
  EXPECT_FALSE(Mix_Playing(3));
  for (int silent : {40, 2, -1, 64, 32}) {
    effect_play(silent);
    EXPECT_EQ(sound_next_channel(), 1) << silent;
  }
  effect_play(31);
  EXPECT_EQ(sound_next_channel(), 2);
  EXPECT_TRUE(Mix_Playing(1));
}

TEST(Music, EmptyNumberKeepsPlayingMissingFileLeavesSilence) {
  SoundSession session("M001 data/long.wav\nM002 data/missing.wav\nM011 data/long.wav\n");
  music_play_loop(1);
  ASSERT_TRUE(Mix_PlayingMusic());
  music_play_loop(7);  // no path: the current music goes on
  EXPECT_TRUE(Mix_PlayingMusic());
  music_play_loop(2);  // the old piece is already gone when the file turns out missing
  EXPECT_FALSE(Mix_PlayingMusic());
  music_play_loop(1);
  music_stop();
  EXPECT_FALSE(Mix_PlayingMusic());
  music_play_once(MUSIC_ENDING);
  EXPECT_TRUE(Mix_PlayingMusic());
}

// The page fetches tunes after the start: one that comes in late starts then, but only
// while it is still the one the game asked for last.
TEST(Music, ATuneThatComesInLateStartsOnlyWhileStillTheLastAskedFor) {
  struct Case {
    const char* what;
    void (*between)();  // what the game does between asking and the file coming in
    const char* arrived;
    bool plays;
  };
  const Case cases[] = {
      {"nothing: it starts", [] {}, "data/late.wav", true},
      {"another file came in: nothing", [] {}, "data/short.wav", false},
      {"the stage ended (music stop): nothing", [] { music_stop(); }, "data/late.wav", false},
      {"another tune started and stopped: nothing", [] { music_play_loop(1); music_stop(); }, "data/late.wav", false},
      {"asked again: it starts", [] { music_play_loop(2); }, "data/late.wav", true},
  };
  for (const Case& c : cases) {
    SoundSession session("M001 data/long.wav\nM002 data/late.wav\n");
    music_play_loop(2);
    ASSERT_FALSE(Mix_PlayingMusic()) << c.what;
    c.between();
    write_file("data/late.wav", wav_bytes(22050));
    const int count = sound_log_count();
    sound_music_arrived(c.arrived);
    EXPECT_EQ(Mix_PlayingMusic() != 0, c.plays) << c.what;
    EXPECT_EQ(sound_log_count(), count) << c.what << ": the game asked once";
  }
  // Once started it is no longer missing: a second arrival starts nothing.
  SoundSession session("M002 data/late.wav\n");
  music_play_loop(2);
  write_file("data/late.wav", wav_bytes(22050));
  sound_music_arrived("data/late.wav");
  ASSERT_TRUE(Mix_PlayingMusic());
  Mix_HaltMusic();
  sound_music_arrived("data/late.wav");
  EXPECT_FALSE(Mix_PlayingMusic());
}

TEST(SoundLog, RecordsEveryRequestEvenWithSoundOff) {
  SoundSession session(nullptr);
  sound_log_clear();
  effect_play(40);
  music_play_loop(99);
  music_stop();
  music_play_once(MUSIC_ENDING);
  effects_stop();  // not a game request
  const SoundRequest expected[] = {
      {SOUND_REQ_EFFECT, 40}, {SOUND_REQ_LOOP, 99}, {SOUND_REQ_STOP, 0}, {SOUND_REQ_ONCE, 11}};
  ASSERT_EQ(sound_log_count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sound_log_at(i).kind, expected[i].kind) << i;
    EXPECT_EQ(sound_log_at(i).number, expected[i].number) << i;
  }
  sound_log_clear();
  EXPECT_EQ(sound_log_count(), 0);
  for (int i = 0; i < SOUND_LOG_SIZE + 5; ++i) effect_play(i);
  EXPECT_EQ(sound_log_count(), SOUND_LOG_SIZE);
  EXPECT_EQ(sound_log_at(SOUND_LOG_SIZE - 1).number, SOUND_LOG_SIZE - 1);
  sound_log_clear();
}

// The levels reach the mixer as volumes, muting leaves the requests and the playing
// channels alone, and with the defaults the mixer keeps the volumes it opened with.
TEST(SoundLevels, SetTheMixerVolumesAndMutingSkipsNoRequest) {
  sound_set_levels(SoundLevels{});
  SoundSession session("S001 data/long.wav\n");
  ASSERT_TRUE(sound_audio_ok());
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
  EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME);
  struct Step {
    SoundLevels levels;
    int music, effects;  // the mixer's volumes afterwards
  };
  const Step steps[] = {
      {{30, 100, 0}, 38, 128}, {{30, 50, 0}, 38, 64}, {{30, 50, 1}, 0, 0}, {{30, 50, 0}, 38, 64},
      {{0, 0, 0}, 0, 0},       {{100, 100, 0}, 128, 128},
  };
  sound_log_clear();
  effect_play(1);
  for (const Step& s : steps) {
    sound_set_levels(s.levels);
    EXPECT_EQ(sound_levels(), s.levels);
    EXPECT_EQ(Mix_VolumeMusic(-1), s.music);
    for (int channel = 0; channel < EFFECT_CHANNELS; ++channel) EXPECT_EQ(Mix_Volume(channel, -1), s.effects);
    effect_play(1);
  }
  // Every effect was asked for and played, muted or not, and the first still plays.
  EXPECT_EQ(sound_log_count(), 7);
  EXPECT_EQ(Mix_Playing(0), 1);
  EXPECT_EQ(Mix_Playing(6), 1);
  sound_set_levels(SoundLevels{});
}

// The demo's hush silences the mixer whatever levels the player sets meanwhile, also on a
// device opened while it lasts (the page opens sound at the first click), and lifting it
// brings the player's levels back.
TEST(SoundLevels, HushedTheMixerIsSilentAndTheLevelsStayThePlayers) {
  sound_set_levels(SoundLevels{70, 20, 0});
  sound_set_hushed(1);
  {
    SoundSession session("S001 data/short.wav\n");
    ASSERT_TRUE(sound_audio_ok());
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_Volume(-1, -1), 0);
    for (const SoundLevels& chosen : {SoundLevels{70, 20, 1}, SoundLevels{80, 20, 0}}) {
      sound_set_levels(chosen);
      EXPECT_EQ(sound_levels(), chosen);
      EXPECT_EQ(Mix_VolumeMusic(-1), 0);
      EXPECT_EQ(Mix_Volume(-1, -1), 0);
    }
    sound_set_hushed(0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 102);  // 102.4 rounded
    EXPECT_EQ(Mix_Volume(-1, -1), 26);
  }
  sound_set_hushed(0);
  sound_set_levels(SoundLevels{});
}

// A player who never touched the levels hears no demo either: the hush alone silences a
// mixer still at the volumes it opened with, and lifting it gives them back.
TEST(SoundLevels, HushedAtTheDefaultLevelsTheMixerIsSilent) {
  sound_set_levels(SoundLevels{});
  SoundSession session("S001 data/short.wav\n");  // a fresh mixer: no level set yet
  ASSERT_TRUE(sound_audio_ok());
  sound_set_hushed(1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  EXPECT_EQ(Mix_Volume(-1, -1), 0);
  sound_set_hushed(0);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
  EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME);
}

TEST(SoundLevels, ChosenBeforeTheDeviceOpensTheyApplyWhenItDoes) {
  sound_set_levels(SoundLevels{70, 20, 0});
  {
    SoundSession session("S001 data/short.wav\n");
    ASSERT_TRUE(sound_audio_ok());
    EXPECT_EQ(Mix_VolumeMusic(-1), 90);
    EXPECT_EQ(Mix_Volume(-1, -1), 26);  // 25.6 rounded
  }
  sound_set_levels(SoundLevels{});
}
