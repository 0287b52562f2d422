// The mixer calls behind sound.cpp. Every program links exactly one implementation:
// sound_device_sdl.cpp where sound is heard (the game, the simulator, the tools),
// sound_device_none.cpp in a program that replays runs and never plays them (the world
// server and its client), which then needs no mixer library at all. With the none half
// the device never opens, so sound.cpp keeps every request in its log and plays nothing.
#pragma once

#include <SDL_mixer.h>

// True when the device opened (16-bit little-endian samples).
[[nodiscard]] bool sound_device_open(int rate, int channels, int chunk_samples);
void sound_device_close();
// The sample in the file at path; none when it cannot be read.
Mix_Chunk* sound_device_load_effect(const char* path);
void sound_device_free_effect(Mix_Chunk* sample);
// The piece in the file at path; none when it cannot be read.
Mix_Music* sound_device_load_music(const char* path);
void sound_device_free_music(Mix_Music* music);
void sound_device_play_music(Mix_Music* music, int loops);
void sound_device_halt_music();
// Plays sample once on channel, cutting off what plays there.
void sound_device_play_effect(int channel, Mix_Chunk* sample);
void sound_device_halt_channel(int channel);
// The music's volume and every channel's, 0..MIX_MAX_VOLUME.
void sound_device_set_volumes(int music, int effects);
// Holds, and lets go on, the music and every channel.
void sound_device_pause();
void sound_device_resume();
