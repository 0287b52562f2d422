// The mixer calls behind sound.cpp, through SDL_mixer (sound_device.h).
#include "sound/sound_device.h"

// Forwards each call straight to SDL_mixer, which keeps the one open device itself, so no handle
// passes through here and the device must be open before samples are loaded or played.
bool sound_device_open(int rate, int channels, int chunk_samples) {
  return Mix_OpenAudio(rate, AUDIO_S16LSB, channels, chunk_samples) == 0;
}

void sound_device_close() { Mix_CloseAudio(); }

Mix_Chunk* sound_device_load_effect(const char* path) {
  SDL_RWops* source = SDL_RWFromFile(path, "rb");
  // The 1 hands source over to the mixer, which closes it whether or not decoding succeeds.
  return source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr;
}

void sound_device_free_effect(Mix_Chunk* sample) { Mix_FreeChunk(sample); }

Mix_Music* sound_device_load_music(const char* path) { return Mix_LoadMUS(path); }

void sound_device_free_music(Mix_Music* music) { Mix_FreeMusic(music); }

void sound_device_play_music(Mix_Music* music, int loops) { Mix_PlayMusic(music, loops); }

void sound_device_halt_music() { Mix_HaltMusic(); }

void sound_device_play_effect(int channel, Mix_Chunk* sample) { Mix_PlayChannel(channel, sample, 0); }

void sound_device_halt_channel(int channel) { Mix_HaltChannel(channel); }

void sound_device_set_volumes(int music, int effects) {
  // Music has a volume of its own that the channel call below does not reach.
  Mix_VolumeMusic(music);
  Mix_Volume(-1, effects);  // every channel
}

void sound_device_pause() {
  Mix_PauseMusic();
  Mix_Pause(-1);  // every channel
}

void sound_device_resume() {
  Mix_ResumeMusic();
  Mix_Resume(-1);
}
