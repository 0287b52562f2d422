// Placeholder until the sound module lands.
#include "sound/sound.h"
void sound_open() {}
void sound_close() {}
void music_play_loop(int) {}
void music_play_once(int) {}
void effect_play(int) {}
void music_stop() {}
void effects_stop() {}
int sound_log_count() { return 0; }
SoundRequest sound_log_at(int) { return SoundRequest{SOUND_REQ_STOP, 0}; }
void sound_log_clear() {}
