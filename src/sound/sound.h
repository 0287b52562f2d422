// Music and effects by number, bound to files by "data/sounddat.lst". Every failure is
// silent: a sound stays empty or all sound is switched off, and the game goes on.
// Call sound_open once after SDL's audio subsystem is up, sound_close last.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <cstdint>

constexpr int MUSIC_SLOTS = 32;
constexpr int EFFECT_SLOTS = 64;
constexpr int EFFECT_CHANNELS = 8;

// Sound numbers the game asks for.
constexpr int MUSIC_ENDING = 11;
constexpr int SE_ITEM = 1;        // score item collected, recalled ball home
constexpr int SE_PADDLE = 2;      // ball off the paddle
constexpr int SE_WALL = 3;        // ball off the right, top or bottom edge
constexpr int SE_BLOCK = 4;       // ball hits a block
constexpr int SE_LOST = 5;        // ball leaves the field on the left
constexpr int SE_RUN_START = 6;   // a run begins

// Opens the audio device (22050 Hz, 16-bit, stereo), reads "data/sounddat.lst" and loads
// every effect it names. A device that will not open or a missing list switches all
// sound off for the run.
void sound_open();
// Frees every sample and the music and closes the device; sound stays off afterwards.
void sound_close();
void music_play_loop(int number);
void music_play_once(int number);
void effect_play(int number);
void music_stop();
// Call when the music file at path may have come in since a start of it found it
// missing (the page fetches tunes after the title shows). When it is the piece asked for
// last and nothing has stopped or replaced it since, it starts now, from the beginning,
// as it would have then. Not logged: the game asked once.
void sound_music_arrived(const char* path);
void effects_stop();
// Holds the music and every playing effect where they are, and lets them go on; used by
// the pause, outside the game logic (not logged). Nothing happens while sound is off.
void sound_pause();
void sound_resume();

// How loud the player wants the music and the effects, outside the game logic: muting or
// turning down never skips a request, so unmuting mid-tune brings the tune back where it
// has got to.
constexpr std::int32_t SOUND_LEVEL_MAX = 100;  // percent; also the default
constexpr std::int32_t SOUND_LEVEL_STEP = 10;
struct SoundLevels {
  std::int32_t music = SOUND_LEVEL_MAX;    // 0..100
  std::int32_t effects = SOUND_LEVEL_MAX;  // 0..100
  std::int32_t mute = 0;                   // 1: both silent, the levels kept for unmuting
  friend bool operator==(const SoundLevels&, const SoundLevels&) = default;
};
// The mixer's volume (0..MIX_MAX_VOLUME) for a level of 0..100 percent, rounded to the
// nearest (halves up): 30 is 38 of 128.
constexpr int sound_mixer_volume(std::int32_t percent) { return (percent * MIX_MAX_VOLUME + 50) / 100; }
// Keeps levels and sets them in the mixer (Mix_VolumeMusic, Mix_Volume on every channel)
// now when sound is on, and at every later sound_open. With the default levels the mixer
// is left at the volumes it opens with and no volume call is made.
void sound_set_levels(const SoundLevels& levels);
SoundLevels sound_levels();
// Silences music and effects while on, whatever the levels say, and leaves the levels to
// the player: the title's demo plays hushed, and a mute key pressed meanwhile changes the
// player's levels, heard once the hush is lifted. Applies now and at every later
// sound_open, as the levels do.
void sound_set_hushed(int on);
int sound_hushed();

// Every request the game logic makes is logged, whether or not audio is on, so tests
// and tools can see which sounds a tick asked for. The log keeps the first
// SOUND_LOG_SIZE requests since the last sound_log_clear.
enum SoundRequestKind { SOUND_REQ_EFFECT, SOUND_REQ_LOOP, SOUND_REQ_ONCE, SOUND_REQ_STOP };
struct SoundRequest {
  SoundRequestKind kind;
  int number;  // 0 for SOUND_REQ_STOP
};
constexpr int SOUND_LOG_SIZE = 1024;
int sound_log_count();
SoundRequest sound_log_at(int index);
void sound_log_clear();

// The sound list, "data/sounddat.lst", is read in pieces of at most 254 characters
// (fgets with a buffer of SOUND_LIST_BUFFER bytes); every piece counts as a line.
constexpr int SOUND_LIST_BUFFER = 255;
constexpr int SOUND_PATH_SIZE = 256;
enum SoundListKind { SOUND_LIST_IGNORED, SOUND_LIST_MUSIC, SOUND_LIST_EFFECT };
struct SoundListEntry {
  SoundListKind kind;
  int number;                              // within the kind's table when not ignored
  std::array<char, SOUND_PATH_SIZE> path;  // "" when ignored
};
// Parses one NUL-terminated piece (only its first 254 characters count): 'M' or 'S',
// three characters each counted as (c - '0') into a number, a separator, then the path
// with up to two CR/LF trimmed off its end. Pieces of 5 characters or fewer, other first characters and numbers
// outside the tables (music 0..31, effects 0..63) are ignored.
SoundListEntry sound_list_parse(const char* piece);

// Queries for tests and tools; they do not change anything.
int sound_audio_ok();
int sound_next_channel();                    // the mixer channel the next effect takes
const char* sound_music_path(int number);    // "" when empty or outside 0..31
Mix_Chunk* sound_effect_sample(int number);  // none when empty or outside 0..63
