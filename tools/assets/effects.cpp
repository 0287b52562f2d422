// The six effects and the sound list that binds them and the music to numbers.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets.h"
#include "encode.h"
#include "synth.h"

namespace {

constexpr float EFFECT_PEAK = 0.70f;  // about -3 dBFS, leaving room in the mix

std::vector<float> to_mono(const Stereo& s, size_t frames) {
  std::vector<float> m(frames);
  for (size_t i = 0; i < frames; ++i) m[i] = (s.l[i] + s.r[i]) * 0.7071f;
  return m;
}

// Scales to the effect peak and fades the last few milliseconds to zero.
std::vector<float> finish(std::vector<float> m) {
  float peak = 0;
  for (float v : m) peak = std::max(peak, std::fabs(v));
  float k = peak > 0 ? EFFECT_PEAK / peak : 1.0f;
  size_t fade = std::min<size_t>(m.size(), 110);
  for (size_t i = 0; i < m.size(); ++i) {
    m[i] *= k;
    size_t left = m.size() - i;
    if (left < fade) m[i] *= static_cast<float>(left) / fade;
  }
  return m;
}

size_t frames_of(double seconds) { return static_cast<size_t>(seconds * RATE); }

// 1: a score item reaches the paddle. A bright two-note chime.
std::vector<float> item_collected() {
  Stereo s = stereo_make(frames_of(0.16));
  Instrument bell;
  bell.wave_a = WAVE_TRIANGLE;
  bell.wave_b = WAVE_SINE;
  bell.mix_b = 0.6f;
  bell.detune_cents = 1200;
  bell.attack = 0.001f;
  bell.decay = 0.08f;
  bell.sustain = 0.35f;
  bell.release = 0.05f;
  bell.cutoff = 8000;
  bell.gain = 0.5f;
  render_note(s, 0.0, 0.035, 91, bell, 0.8f, 0, 1);  // G6
  render_note(s, 0.04, 0.06, 96, bell, 1.0f, 0, 2);  // C7
  return finish(to_mono(s, s.l.size()));
}

// 2: a ball bounces off the paddle. A round, low knock.
std::vector<float> paddle_hit() {
  Stereo s = stereo_make(frames_of(0.13));
  Instrument knock;
  knock.wave_a = WAVE_SQUARE;
  knock.wave_b = WAVE_SINE;
  knock.mix_b = 1.2f;
  knock.detune_cents = -1200;
  knock.attack = 0.001f;
  knock.decay = 0.09f;
  knock.sustain = 0.0f;
  knock.release = 0.02f;
  knock.cutoff = 900;
  knock.cutoff_env = 2500;
  knock.glide_semis = 7;
  knock.glide_time = 0.04f;
  knock.gain = 0.6f;
  render_note(s, 0.0, 0.1, 57, knock, 1.0f, 0, 3);  // A3
  return finish(to_mono(s, s.l.size()));
}

// 3: a ball bounces off a wall. A short, dry tick.
std::vector<float> wall_bounce() {
  Stereo s = stereo_make(frames_of(0.06));
  Instrument tick;
  tick.wave_a = WAVE_TRIANGLE;
  tick.attack = 0.0005f;
  tick.decay = 0.04f;
  tick.sustain = 0.0f;
  tick.release = 0.01f;
  tick.cutoff = 6000;
  tick.gain = 0.6f;
  render_note(s, 0.0, 0.045, 81, tick, 1.0f, 0, 4);  // A5
  Instrument click = tick;
  click.wave_a = WAVE_NOISE;
  click.decay = 0.008f;
  click.cutoff = 7000;
  click.gain = 0.25f;
  render_note(s, 0.0, 0.008, 60, click, 1.0f, 0, 5);
  return finish(to_mono(s, s.l.size()));
}

// 4: a ball breaks a block. A crisp crack with a falling tone.
std::vector<float> block_hit() {
  Stereo s = stereo_make(frames_of(0.15));
  Instrument crack;
  crack.wave_a = WAVE_NOISE;
  crack.attack = 0.0005f;
  crack.decay = 0.05f;
  crack.sustain = 0.0f;
  crack.release = 0.02f;
  crack.cutoff = 2500;
  crack.cutoff_env = 4000;
  crack.gain = 0.5f;
  render_note(s, 0.0, 0.06, 60, crack, 1.0f, 0, 6);
  Instrument tone;
  tone.wave_a = WAVE_PULSE25;
  tone.attack = 0.001f;
  tone.decay = 0.11f;
  tone.sustain = 0.0f;
  tone.release = 0.02f;
  tone.cutoff = 2500;
  tone.cutoff_env = 3000;
  tone.glide_semis = 5;
  tone.glide_time = 0.1f;
  tone.gain = 0.4f;
  render_note(s, 0.0, 0.12, 74, tone, 1.0f, 0, 7);  // D5 falling in from G5
  return finish(to_mono(s, s.l.size()));
}

// 5: a ball is lost. A long falling wail.
std::vector<float> ball_lost() {
  Stereo s = stereo_make(frames_of(0.56));
  Instrument wail;
  wail.wave_a = WAVE_SAW;
  wail.wave_b = WAVE_SQUARE;
  wail.mix_b = 0.5f;
  wail.detune_cents = 8;
  wail.attack = 0.002f;
  wail.decay = 0.4f;
  wail.sustain = 0.4f;
  wail.release = 0.08f;
  wail.cutoff = 1400;
  wail.cutoff_env = 1800;
  wail.vibrato_depth = 0.6f;
  wail.vibrato_rate = 11.0f;
  wail.vibrato_delay = 0.0f;
  wail.glide_semis = 30;
  wail.glide_time = 0.47f;
  wail.gain = 0.5f;
  render_note(s, 0.0, 0.46, 43, wail, 1.0f, 0, 8);  // G2, sliding down from C5
  return finish(to_mono(s, s.l.size()));
}

// 6: a run starts. A rising fanfare arpeggio that rings on.
std::vector<float> run_started() {
  Stereo s = stereo_make(frames_of(0.58));
  Instrument brass;
  brass.wave_a = WAVE_SQUARE;
  brass.wave_b = WAVE_SAW;
  brass.mix_b = 0.5f;
  brass.detune_cents = 6;
  brass.attack = 0.002f;
  brass.decay = 0.08f;
  brass.sustain = 0.6f;
  brass.release = 0.06f;
  brass.cutoff = 1800;
  brass.cutoff_env = 3500;
  brass.gain = 0.35f;
  const float notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) render_note(s, i * 0.07, i < 3 ? 0.06 : 0.38, notes[i], brass, 1.0f, 0, 10 + i);
  brass.gain = 0.2f;
  render_note(s, 0.21, 0.3, 88, brass, 1.0f, 0, 20);  // E6 on top of the last note
  return finish(to_mono(s, s.l.size()));
}

bool write_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool write_effects(const std::string& root) {
  const std::vector<float> effects[] = {item_collected(), paddle_hit(), wall_bounce(),
                                        block_hit(),      ball_lost(),  run_started()};
  for (int i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/data/se%02d.wav", i + 1);
    if (!wav_write(root + name, effects[i])) return false;
  }
  return true;
}

bool write_sound_list(const std::string& root) {
  std::string list =
      "# ZELQ block sound list: M = music, S = effect, three-digit number, one\n"
      "# separator character, then the file path.\n"
      "# Music 1..10 loop through stages 1..10; music 11 plays once at the ending.\n";
  for (int m = 1; m <= 11; ++m) {
    char line[64];
    std::snprintf(line, sizeof line, "M%03d data/bgm%02d.ogg\n", m, m);
    list += line;
  }
  list +=
      "# Effects: 1 item collected, 2 paddle hit, 3 wall bounce, 4 block hit,\n"
      "# 5 ball lost, 6 run started.\n";
  for (int s = 1; s <= 6; ++s) {
    char line[64];
    std::snprintf(line, sizeof line, "S%03d data/se%02d.wav\n", s, s);
    list += line;
  }
  return write_text(root + "/data/sounddat.lst", list);
}
