// The mixer of a program that plays no sound (sound_device.h): the device never opens,
// so nothing below is ever asked to play.
#include "sound/sound_device.h"

bool sound_device_open(int, int, int) { return false; }
void sound_device_close() {}
Mix_Chunk* sound_device_load_effect(const char*) { return nullptr; }
void sound_device_free_effect(Mix_Chunk*) {}
Mix_Music* sound_device_load_music(const char*) { return nullptr; }
void sound_device_free_music(Mix_Music*) {}
void sound_device_play_music(Mix_Music*, int) {}
void sound_device_halt_music() {}
void sound_device_play_effect(int, Mix_Chunk*) {}
void sound_device_halt_channel(int) {}
void sound_device_set_volumes(int, int) {}
void sound_device_pause() {}
void sound_device_resume() {}
