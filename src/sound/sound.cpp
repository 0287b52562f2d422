// Music and effects by number. All state lives in the one module-wide SoundBank.
#include "sound/sound.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "sound/sound_device.h"

namespace {

constexpr const char* SOUND_LIST_PATH = "data/sounddat.lst";
constexpr int AUDIO_RATE = 22050;
constexpr int AUDIO_CHANNELS = 2;  // stereo
constexpr int AUDIO_CHUNK = 1024;  // samples per mixing chunk
constexpr int PLAYABLE_EFFECTS = 32;  // effects 32..63 load but are never played

struct SoundBank {
  int audio_ok;
  std::array<std::array<char, SOUND_PATH_SIZE>, MUSIC_SLOTS> music_paths;
  std::array<Mix_Chunk*, EFFECT_SLOTS> effects;  // owned
  Mix_Music* current_music;                      // owned; kept after it ends
  int next_channel;
  std::array<SoundRequest, SOUND_LOG_SIZE> log;  // the first requests since the clear
  int log_count;
  SoundLevels levels;  // the player's
  int hushed;          // 1: silent whatever the levels say (the title's demo)
  int levels_set;  // 1 once the mixer's volumes have been changed from those it opened with
  // The music asked for last when its file could not be loaded, -1 when there is none,
  // and its repeat count: sound_music_arrived starts it once the file is there.
  int missing_music;
  int missing_loops;
};

SoundBank bank{};

void log_request(SoundRequestKind kind, int number) {
  if (bank.log_count < SOUND_LOG_SIZE) bank.log[bank.log_count++] = SoundRequest{kind, number};
}

void load_effect(int number, const char* path) {
  // A later entry for the same number replaces the earlier sample, which nothing can
  // play again: release it now.
  if (bank.effects[number] != nullptr) sound_device_free_effect(bank.effects[number]);
  bank.effects[number] = sound_device_load_effect(path);
}

void read_sound_list(std::FILE* file) {
  char piece[SOUND_LIST_BUFFER];
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    const SoundListEntry entry = sound_list_parse(piece);
    if (entry.kind == SOUND_LIST_MUSIC) {
      bank.music_paths[entry.number] = entry.path;
    } else if (entry.kind == SOUND_LIST_EFFECT) {
      load_effect(entry.number, entry.path.data());
    }
  }
}

void free_current_music() {
  if (bank.current_music == nullptr) return;
  sound_device_halt_music();
  sound_device_free_music(bank.current_music);
  bank.current_music = nullptr;
}

void music_start(int number, int loops) {
  if (!bank.audio_ok || number < 0 || number >= MUSIC_SLOTS) return;
  if (bank.music_paths[number][0] == '\0') return;  // the current music goes on
  free_current_music();
  bank.current_music = sound_device_load_music(bank.music_paths[number].data());
  bank.missing_music = -1;
  if (bank.current_music == nullptr) {  // silence, until the file comes in if it ever does
    bank.missing_music = number;
    bank.missing_loops = loops;
    platform_file_wanted(bank.music_paths[number].data());
    return;
  }
  sound_device_play_music(bank.current_music, loops);
}

// Sets the mixer's volumes to the kept levels, unless they are the ones it opened with
// and nobody has changed them since.
void apply_levels() {
  if (!bank.audio_ok) return;
  if (bank.levels_set == 0 && bank.levels == SoundLevels{} && bank.hushed == 0) return;
  const SoundLevels& l = bank.levels;
  const bool silent = l.mute != 0 || bank.hushed != 0;
  sound_device_set_volumes(silent ? 0 : sound_mixer_volume(l.music),
                           silent ? 0 : sound_mixer_volume(l.effects));  // every channel
  bank.levels_set = 1;
}

}  // namespace

void sound_open() {
  bank.next_channel = 0;
  bank.missing_music = -1;
  bank.audio_ok = 1;
  if (!sound_device_open(AUDIO_RATE, AUDIO_CHANNELS, AUDIO_CHUNK)) {
    bank.audio_ok = 0;
    return;
  }
  for (auto& path : bank.music_paths) path[0] = '\0';
  bank.effects.fill(nullptr);
  // Only a regular file: a pipe in its place would hold the start for good.
  ReadOpen status = READ_OPEN_DONE;
  std::FILE* file = regular_file_open(SOUND_LIST_PATH, &status);
  if (file == nullptr) {
    bank.audio_ok = 0;  // the device stays open until SDL shuts down
    return;
  }
  read_sound_list(file);
  std::fclose(file);
  bank.levels_set = 0;  // a freshly opened mixer is at its full volumes
  apply_levels();
}

void sound_close() {
  if (!bank.audio_ok) return;
  free_current_music();
  for (int channel = 0; channel < EFFECT_CHANNELS; ++channel) sound_device_halt_channel(channel);
  for (Mix_Chunk*& sample : bank.effects) {
    if (sample != nullptr) sound_device_free_effect(sample);
    sample = nullptr;
  }
  sound_device_close();
  // The mixer is gone: nothing may reach it any more, even by a stray late call.
  bank.audio_ok = 0;
}

void music_play_loop(int number) {
  log_request(SOUND_REQ_LOOP, number);
  music_start(number, -1);  // for ever
}

void music_play_once(int number) {
  log_request(SOUND_REQ_ONCE, number);
  music_start(number, 1);
}

void effect_play(int number) {
  log_request(SOUND_REQ_EFFECT, number);
  if (!bank.audio_ok || number < 0 || number >= PLAYABLE_EFFECTS) return;
  Mix_Chunk* sample = bank.effects[number];
  if (sample == nullptr) return;
  sound_device_play_effect(bank.next_channel, sample);  // cuts off what plays there
  bank.next_channel = (bank.next_channel + 1) % EFFECT_CHANNELS;
}

void music_stop() {
  log_request(SOUND_REQ_STOP, 0);
  bank.missing_music = -1;  // a tune that comes in later must not start now
  if (bank.audio_ok) sound_device_halt_music();
}

void sound_music_arrived(const char* path) {
  if (!bank.audio_ok || bank.missing_music < 0 || path == nullptr) return;
  if (std::strcmp(bank.music_paths[bank.missing_music].data(), path) != 0) return;
  music_start(bank.missing_music, bank.missing_loops);
}

void effects_stop() {
  if (!bank.audio_ok) return;
  for (int channel = 0; channel < EFFECT_CHANNELS; ++channel) sound_device_halt_channel(channel);
}

int sound_log_count() { return bank.log_count; }

SoundRequest sound_log_at(int index) {
  if (index < 0 || index >= bank.log_count) return SoundRequest{SOUND_REQ_STOP, 0};
  return bank.log[index];
}

void sound_log_clear() { bank.log_count = 0; }

int sound_audio_ok() { return bank.audio_ok; }
int sound_next_channel() { return bank.next_channel; }

const char* sound_music_path(int number) {
  if (number < 0 || number >= MUSIC_SLOTS) return "";
  return bank.music_paths[number].data();
}

Mix_Chunk* sound_effect_sample(int number) {
  if (number < 0 || number >= EFFECT_SLOTS) return nullptr;
  return bank.effects[number];
}

void sound_set_levels(const SoundLevels& levels) {
  if (levels == bank.levels) return;
  bank.levels = levels;
  apply_levels();
}

SoundLevels sound_levels() { return bank.levels; }

void sound_set_hushed(int on) {
  const int hushed = on != 0 ? 1 : 0;
  if (hushed == bank.hushed) return;
  bank.hushed = hushed;
  apply_levels();
}

int sound_hushed() { return bank.hushed; }

void sound_pause() {
  if (!bank.audio_ok) return;
  sound_device_pause();
}

void sound_resume() {
  if (!bank.audio_ok) return;
  sound_device_resume();
}
