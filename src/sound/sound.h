// Music and effects by number, bound to files by "data/sounddat.lst". Every failure is
// silent: a sound stays empty or all sound is switched off, and the game goes on.
// Call sound_open once after SDL's audio subsystem is up, sound_close last.
#pragma once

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

void sound_open();
void sound_close();
void music_play_loop(int number);
void music_play_once(int number);
void effect_play(int number);
void music_stop();
void effects_stop();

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
