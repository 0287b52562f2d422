// The music: ten looping stage tunes and the ending tune, made by a small
// sequencer. Each tune has its own key, mode, tempo, chord progressions, lead
// sound, bass figure and drum groove; its melody comes from a fixed seed by
// rules (chord tones on strong beats, steps between, a motif stated, moved with
// the harmony and answered by a cadence), so the same bytes come out every run.
// A stage tune is 32 bars: A, A with a harmony voice, a contrasting B, and A
// again. It loops seamlessly: whatever rings past the loop end is folded back
// onto its start.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets.h"
#include "encode.h"
#include "synth.h"

namespace {

constexpr int BARS_PER_SECTION = 8;
constexpr int STEPS_PER_BAR = 16;  // sixteenth notes
constexpr int BASS_FIGURES = 8;
constexpr int GROOVE_COUNT = 10;
constexpr float MUSIC_PEAK = 0.6f;  // about -4.4 dBFS before encoding: the encoder adds a little
constexpr float OGG_QUALITY = 0.25f;

enum Mode { MODE_MAJOR, MODE_MINOR, MODE_DORIAN, MODE_MIXOLYDIAN };

constexpr std::array<std::array<int, 7>, 4> SCALES = {{{0, 2, 4, 5, 7, 9, 11},
                                                      {0, 2, 3, 5, 7, 8, 10},
                                                      {0, 2, 3, 5, 7, 9, 10},
                                                      {0, 2, 4, 5, 7, 9, 10}}};

using Progression = std::array<int, BARS_PER_SECTION>;  // chord degree 0..6 per bar

struct Tune {
  int bpm;
  int root;  // MIDI note of the tonic; the melody sits above it
  Mode mode;
  Progression prog_a;
  Progression prog_b;
  int lead;   // lead sound 0..4
  int bass;   // bass figure 0..BASS_FIGURES-1
  int drums;  // groove 0..GROOVE_COUNT-1
  std::uint64_t seed;
};

// One melody note: start and length in sixteenths from the section start, pitch
// as a scale step above the root.
struct MelodyNote {
  int start;
  int len;
  int step;
  float vel;
};

using Melody = std::vector<MelodyNote>;

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// MIDI note of scale step s over chord degree chord; in minor the leading note is
// raised over the dominant, as the harmonic minor does.
int step_note(const Tune& t, int s, int chord) {
  int oct = floor_div(s, 7);
  int deg = s - 7 * oct;
  int note = t.root + 12 * oct + SCALES[t.mode][deg];
  if (t.mode == MODE_MINOR && chord == 4 && deg == 6) note += 1;
  return note;
}

bool chord_tone(int step, int chord) {
  int d = ((step - chord) % 7 + 7) % 7;
  return d == 0 || d == 2 || d == 4;
}

// Rhythm templates: (start, length) in sixteenths within one bar.
using Rhythm = std::vector<std::pair<int, int>>;
const std::array<Rhythm, 8> RHYTHMS = {{
    {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}},
    {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}},
    {{0, 6}, {6, 2}, {8, 6}, {14, 2}},
    {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 8}},
    {{0, 4}, {6, 2}, {8, 2}, {10, 4}, {14, 2}},
    {{0, 8}, {8, 4}, {12, 4}},
    {{2, 2}, {4, 2}, {6, 4}, {10, 2}, {12, 4}},
    {{0, 3}, {3, 3}, {6, 2}, {8, 3}, {11, 3}, {14, 2}},
}};
const std::array<Rhythm, 3> CADENCES = {{{{0, 16}}, {{0, 4}, {4, 12}}, {{0, 2}, {2, 2}, {4, 12}}}};

int nearest_chord_tone(int from, int chord, int lo, int hi, Rng& rng) {
  int best = from, best_d = 99;
  for (int s = lo; s <= hi; ++s) {
    if (!chord_tone(s, chord)) continue;
    int d = std::abs(s - from) * 2 + (rng.uniform() < 0.5f ? 1 : 0);
    if (d < best_d) {
      best_d = d;
      best = s;
    }
  }
  return best;
}

// One bar of melody on a rhythm over a chord, continuing from prev.
Melody make_bar(const Rhythm& rhythm, int chord, int& prev, int lo, int hi, Rng& rng, int bar_offset) {
  Melody out;
  int dir = rng.uniform() < 0.5f ? -1 : 1;
  for (size_t i = 0; i < rhythm.size(); ++i) {
    auto [slot, len] = rhythm[i];
    bool strong = slot % 8 == 0 || i == 0;
    int s;
    if (strong) {
      int target = prev + (rng.below(5) - 2);
      s = nearest_chord_tone(target, chord, lo, hi, rng);
    } else {
      if (rng.uniform() < 0.3f) dir = -dir;
      int delta = rng.uniform() < 0.7f ? dir : 2 * dir;
      if (rng.uniform() < 0.12f) delta = 0;
      s = prev + delta;
      if (s < lo || s > hi) {
        dir = -dir;
        s = prev + dir;
      }
    }
    prev = s;
    out.push_back({bar_offset + slot, len, s, strong ? 1.0f : 0.82f});
  }
  return out;
}

// Moves a phrase by delta scale steps and pulls its strong notes onto the chords.
Melody shift_phrase(const Melody& m, int delta, const Progression& prog, int first_bar, int lo, int hi, Rng& rng) {
  // The whole phrase moves by octaves to stay in range, keeping its contour.
  int top = -99, bottom = 99;
  for (const MelodyNote& n : m) {
    top = std::max(top, n.step + delta);
    bottom = std::min(bottom, n.step + delta);
  }
  while (top > hi + 2 && bottom - 7 >= lo - 4) {
    delta -= 7;
    top -= 7;
    bottom -= 7;
  }
  while (bottom < lo - 2 && top + 7 <= hi + 4) {
    delta += 7;
    top += 7;
    bottom += 7;
  }
  Melody out;
  for (MelodyNote n : m) {
    n.step += delta;
    int bar = first_bar + n.start / STEPS_PER_BAR;
    if (n.start % 8 == 0 && !chord_tone(n.step, prog[bar])) n.step = nearest_chord_tone(n.step, prog[bar], lo, hi, rng);
    out.push_back(n);
  }
  return out;
}

void append_at(Melody& dst, const Melody& src, int bar) {
  for (MelodyNote n : src) {
    n.start += bar * STEPS_PER_BAR;
    dst.push_back(n);
  }
}

int wrap_delta(int d) {
  d = ((d % 7) + 7) % 7;
  return d > 3 ? d - 7 : d;
}

// Eight bars: a two-bar motif, the motif moved with the chords, the motif again,
// and a cadence that settles on a chord tone of the last bar.
Melody make_section(const Progression& prog, int lo, int hi, Rng& rng, int rhythm_a, int rhythm_b, int cadence) {
  int prev = (lo + hi) / 2;
  Melody motif = make_bar(RHYTHMS[rhythm_a], prog[0], prev, lo, hi, rng, 0);
  Melody second = make_bar(RHYTHMS[rhythm_b], prog[1], prev, lo, hi, rng, STEPS_PER_BAR);
  motif.insert(motif.end(), second.begin(), second.end());

  Melody out;
  append_at(out, motif, 0);
  append_at(out, shift_phrase(motif, wrap_delta(prog[2] - prog[0]), prog, 2, lo, hi, rng), 2);
  Melody again = shift_phrase(motif, wrap_delta(prog[4] - prog[0]), prog, 4, lo, hi, rng);
  // A small change at the end of the repeat keeps it from sounding pasted.
  if (!again.empty()) again.back().step = nearest_chord_tone(again.back().step + 2, prog[5], lo, hi, rng);
  append_at(out, again, 4);
  Melody lead_in;
  for (const MelodyNote& n : motif)
    if (n.start < STEPS_PER_BAR) lead_in.push_back(n);
  append_at(out, shift_phrase(lead_in, wrap_delta(prog[6] - prog[0]), prog, 6, lo, hi, rng), 6);
  int last = out.empty() ? prev : out.back().step;
  const Rhythm& cad = CADENCES[cadence];
  for (size_t i = 0; i < cad.size(); ++i) {
    bool final_note = i + 1 == cad.size();
    int s = final_note ? nearest_chord_tone(last, prog[7], lo, hi, rng) : last + (rng.uniform() < 0.5f ? 1 : -1);
    if (final_note && prog[7] == 0) {
      // Land on the tonic itself when the bar is the home chord.
      s = nearest_chord_tone(last, 0, lo, hi, rng);
      while (((s % 7) + 7) % 7 != 0 && s > lo) --s;
    }
    last = s;
    out.push_back({7 * STEPS_PER_BAR + cad[i].first, cad[i].second, s, final_note ? 0.95f : 0.85f});
  }
  return out;
}

// ---------------------------------------------------------------- sounds

Instrument lead_sound(int kind) {
  Instrument i;
  i.attack = 0.006f;
  i.decay = 0.12f;
  i.sustain = 0.65f;
  i.release = 0.08f;
  i.vibrato_depth = 0.18f;
  i.vibrato_rate = 5.6f;
  i.vibrato_delay = 0.18f;
  i.gain = 0.22f;
  switch (kind) {
    case 0:  // square chip lead
      i.wave_a = WAVE_SQUARE;
      i.cutoff = 2600;
      i.cutoff_env = 2500;
      break;
    case 1:  // brassy saw
      i.wave_a = WAVE_SAW;
      i.wave_b = WAVE_SAW;
      i.mix_b = 0.6f;
      i.detune_cents = 9;
      i.cutoff = 1300;
      i.cutoff_env = 3200;
      i.gain = 0.2f;
      break;
    case 2:  // thin pulse
      i.wave_a = WAVE_PULSE25;
      i.cutoff = 3000;
      i.cutoff_env = 2000;
      i.gain = 0.24f;
      break;
    case 3:  // soft flute
      i.wave_a = WAVE_TRIANGLE;
      i.wave_b = WAVE_SINE;
      i.mix_b = 0.5f;
      i.detune_cents = 1200;
      i.attack = 0.02f;
      i.cutoff = 5000;
      i.vibrato_depth = 0.25f;
      i.gain = 0.34f;
      break;
    default:  // wide detuned saws
      i.wave_a = WAVE_SAW;
      i.wave_b = WAVE_SAW;
      i.mix_b = 1.0f;
      i.detune_cents = 18;
      i.cutoff = 1800;
      i.cutoff_env = 2600;
      i.gain = 0.17f;
      break;
  }
  return i;
}

Instrument pad_sound() {
  Instrument i;
  i.wave_a = WAVE_SAW;
  i.wave_b = WAVE_SAW;
  i.mix_b = 1.0f;
  i.detune_cents = 11;
  i.attack = 0.09f;
  i.decay = 0.3f;
  i.sustain = 0.75f;
  i.release = 0.35f;
  i.cutoff = 900;
  i.cutoff_env = 500;
  i.gain = 0.07f;
  return i;
}

Instrument bass_sound() {
  Instrument i;
  i.wave_a = WAVE_SAW;
  i.wave_b = WAVE_SQUARE;
  i.mix_b = 0.5f;
  i.detune_cents = -1200;
  i.attack = 0.003f;
  i.decay = 0.12f;
  i.sustain = 0.55f;
  i.release = 0.04f;
  i.cutoff = 320;
  i.cutoff_env = 900;
  i.gain = 0.42f;
  return i;
}

Instrument arp_sound() {
  Instrument i;
  i.wave_a = WAVE_PULSE25;
  i.attack = 0.002f;
  i.decay = 0.1f;
  i.sustain = 0.0f;
  i.release = 0.03f;
  i.cutoff = 1800;
  i.cutoff_env = 2500;
  i.gain = 0.1f;
  return i;
}

// ---------------------------------------------------------------- rendering

// Converts beats to seconds; from rit_start on the tempo slows steadily to
// rit_end_factor of itself over rit_len beats (the ending's ritardando).
struct Clock {
  double bpm;
  double rit_start = -1;
  double rit_len = 1;
  double rit_end_factor = 1;
  double seconds(double beat) const {
    double spb = 60.0 / bpm;
    if (rit_start < 0 || beat <= rit_start) return beat * spb;
    double k = (1.0 - rit_end_factor) / rit_len;
    double b = std::min(beat - rit_start, rit_len);
    double t = rit_start * spb + spb * (-std::log(1.0 - k * b) / k);
    if (beat - rit_start > rit_len) t += (beat - rit_start - rit_len) * spb / rit_end_factor;
    return t;
  }
};

struct Layers {
  Stereo lead, pad, rest;
};

double sixteenth_beat(int s) { return s / 4.0; }

void render_melody(Layers& L, const Clock& c, const Tune& t, const Melody& m, const Progression& prog, int bar0,
                   const Instrument& ins, float gain, int octave_shift, int harmony_steps, float pan,
                   std::uint64_t seed) {
  for (const MelodyNote& n : m) {
    int bar = n.start / STEPS_PER_BAR;
    int chord = prog[std::min(bar, BARS_PER_SECTION - 1)];
    int step = n.step + harmony_steps;
    double b0 = bar0 * 4 + sixteenth_beat(n.start);
    double b1 = b0 + sixteenth_beat(n.len);
    double t0 = c.seconds(b0), t1 = c.seconds(b1);
    double dur = std::max(0.03, (t1 - t0) * 0.9);
    render_note(L.lead, t0, dur, static_cast<float>(step_note(t, step, chord) + 12 * octave_shift), ins, n.vel * gain,
                pan, seed + static_cast<std::uint64_t>(n.start));
  }
}

std::array<int, 3> chord_notes(const Tune& t, int chord, int base_oct) {
  std::array<int, 3> notes{};
  for (int k = 0; k < 3; ++k) notes[k] = step_note(t, chord + 2 * k, chord) + 12 * base_oct;
  return notes;
}

void render_pad(Layers& L, const Clock& c, const Tune& t, const Progression& prog, int bar0, int bars, float gain) {
  Instrument pad = pad_sound();
  for (int b = 0; b < bars; ++b) {
    auto notes = chord_notes(t, prog[b], -1);
    double t0 = c.seconds((bar0 + b) * 4), t1 = c.seconds((bar0 + b + 1) * 4);
    for (int k = 0; k < 3; ++k)
      render_note(L.pad, t0, (t1 - t0) * 0.97, static_cast<float>(notes[k]), pad, gain, k == 0 ? -0.5f : (k == 1 ? 0.5f : 0.0f),
                  t.seed * 7 + (bar0 + b) * 3 + k);
  }
}

void render_arp(Layers& L, const Clock& c, const Tune& t, const Progression& prog, int bar0, int bars, float gain) {
  Instrument arp = arp_sound();
  // Each tune picks its own figure through the chord.
  static const int PATTERNS[3][8] = {{0, 1, 2, 3, 2, 1, 0, 2}, {0, 2, 1, 3, 0, 2, 1, 2}, {3, 2, 1, 0, 1, 2, 3, 2}};
  const int* pattern = PATTERNS[t.seed % 3];
  for (int b = 0; b < bars; ++b) {
    auto notes = chord_notes(t, prog[b], 0);
    for (int s = 0; s < STEPS_PER_BAR; ++s) {
      int idx = pattern[s % 8];
      int note = idx == 3 ? notes[0] + 12 : notes[idx];
      double t0 = c.seconds((bar0 + b) * 4 + sixteenth_beat(s));
      render_note(L.lead, t0, 0.05, static_cast<float>(note), arp, gain * (s % 4 == 0 ? 1.0f : 0.7f),
                  (s % 2 == 0) ? -0.45f : 0.45f, t.seed * 13 + (bar0 + b) * 16 + s);
    }
  }
}

void render_bass(Layers& L, const Clock& c, const Tune& t, const Progression& prog, int bar0, int bars, int figure) {
  Instrument bass = bass_sound();
  // (sixteenth, length, interval in scale steps above the chord root; 7 = octave)
  using Hit = std::array<int, 3>;
  static const std::array<std::vector<Hit>, BASS_FIGURES> FIGURES = {{
      {{0, 2, 0}, {2, 2, 0}, {4, 2, 0}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 2, 0}, {14, 2, 0}},
      {{0, 3, 0}, {4, 2, 7}, {6, 2, 0}, {8, 3, 0}, {12, 2, 7}, {14, 2, 4}},
      {{0, 4, 0}, {4, 4, 4}, {8, 4, 7}, {12, 4, 4}},
      {{0, 3, 0}, {3, 3, 0}, {6, 2, 7}, {8, 3, 0}, {11, 3, 4}, {14, 2, 0}},
      {{0, 2, 0}, {2, 2, 7}, {4, 2, 0}, {6, 2, 7}, {8, 2, 0}, {10, 2, 7}, {12, 2, 0}, {14, 2, 7}},
      {{0, 4, 0}, {4, 4, 1}, {8, 4, 2}, {12, 4, 4}},
      {{0, 8, 0}, {8, 6, 4}, {14, 2, 0}},
      {{0, 2, 0}, {3, 1, 0}, {4, 2, 7}, {6, 2, 0}, {8, 2, 0}, {11, 1, 0}, {12, 2, 7}, {14, 2, 4}},
  }};
  for (int b = 0; b < bars; ++b) {
    int chord = prog[b];
    for (const Hit& h : FIGURES[figure]) {
      int step = chord + h[2];
      int note = step_note(t, step, chord) - 24;
      if (h[2] == 7) note = step_note(t, chord, chord) - 12;
      double b0 = (bar0 + b) * 4 + sixteenth_beat(h[0]);
      double t0 = c.seconds(b0), t1 = c.seconds(b0 + sixteenth_beat(h[1]));
      render_note(L.rest, t0, (t1 - t0) * 0.85, static_cast<float>(note), bass, h[0] % 4 == 0 ? 1.0f : 0.85f, 0.0f,
                  t.seed * 17 + (bar0 + b) * 16 + h[0]);
    }
  }
}

// Grooves on the sixteenth grid: kick, snare, closed hat, open hat.
struct Groove {
  const char* kick;
  const char* snare;
  const char* hat;
  const char* open;
};
constexpr std::array<Groove, GROOVE_COUNT> GROOVES = {{
    {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "................"},  // rock
    {"x...x...x...x...", "....x.......x...", "xxx.xxx.xxx.xxx.", "..x...x...x...x."},  // four on the floor
    {"x.....x...x.....", "....x..x....x...", "x.xxx.xxx.xxx.xx", "..............x."},  // break
    {"x.........x.....", "........x.......", "x.x.x.x.x.x.x.x.", "......x.......x."},  // half time
    {"x..x......x..x..", "....x.......x..x", "x..xx..xx..xx..x", "................"},  // shuffle
    {"x.x...x.x.x...x.", "....x.......x...", "xxxxxxxxxxxxxxxx", "................"},  // driving
    {"x..x..x...x..x..", "....x.......x.x.", "x.xxx.xxx.xxx.xx", "......x........."},  // funk
    {"x...x...x...x...", "..x...x.xx..x.x.", "x.x.x.x.x.x.x.x.", "................"},  // march
    {"x.....x.x.......", "....x.......x...", "..x...x...x...x.", "..x...x...x...x."},  // electro
    {"x.x.....x.x..x..", "....x.......x...", "x.x.x.x.x.x.x.x.", "..............x."},  // double kick
}};

void render_drums(Layers& L, const Clock& c, const Tune& t, int bar0, int bars, int groove, bool fill_last,
                  bool crash_first, float level) {
  const Groove& g = GROOVES[groove];
  for (int b = 0; b < bars; ++b) {
    bool fill = fill_last && b == bars - 1;
    for (int s = 0; s < STEPS_PER_BAR; ++s) {
      double t0 = c.seconds((bar0 + b) * 4 + sixteenth_beat(s));
      std::uint64_t seed = t.seed * 31 + (bar0 + b) * 16 + s;
      if (fill && s >= 8) {
        // A rising snare roll into the next section.
        if (s % 2 == 0 || s >= 12) drum_snare(L.rest, t0, level * (0.45f + 0.04f * s), seed);
        if (s == 8) drum_kick(L.rest, t0, level);
        continue;
      }
      if (g.kick[s] == 'x') drum_kick(L.rest, t0, level);
      if (g.snare[s] == 'x') drum_snare(L.rest, t0, level * 0.9f, seed);
      if (g.hat[s] == 'x') drum_hat(L.rest, t0, level * (s % 4 == 0 ? 0.9f : 0.6f), false, seed + 1);
      if (g.open[s] == 'x') drum_hat(L.rest, t0, level * 0.7f, true, seed + 2);
    }
    if (crash_first && b == 0) drum_crash(L.rest, c.seconds((bar0 + b) * 4), level, t.seed * 37 + bar0);
  }
}

Stereo mixdown(Layers& L, const Clock& c, double lead_echo_beats) {
  apply_echo(L.lead, c.seconds(lead_echo_beats), 0.3f, 0.3f);
  apply_echo(L.pad, c.seconds(1.5), 0.25f, 0.25f);
  Stereo out = stereo_make(L.rest.l.size());
  for (size_t i = 0; i < out.l.size(); ++i) {
    out.l[i] = L.lead.l[i] + L.pad.l[i] + L.rest.l[i];
    out.r[i] = L.lead.r[i] + L.pad.r[i] + L.rest.r[i];
  }
  return out;
}

Layers layers_make(size_t frames) { return {stereo_make(frames), stereo_make(frames), stereo_make(frames)}; }

void normalise(Stereo& s) {
  float p = peak_of(s);
  if (p > 0) scale_all(s, MUSIC_PEAK / p);
}

// A stage tune of 32 bars that loops without a seam.
Stereo stage_tune(const Tune& t) {
  Rng rng{t.seed};
  constexpr int LO = 4, HI = 13;
  Melody a = make_section(t.prog_a, LO, HI, rng, rng.below(8), rng.below(8), rng.below(3));
  Melody b = make_section(t.prog_b, LO + 2, HI + 2, rng, rng.below(8), rng.below(8), rng.below(3));

  Clock c{static_cast<double>(t.bpm)};
  constexpr int BARS = 4 * BARS_PER_SECTION;
  double loop_seconds = c.seconds(BARS * 4);
  size_t loop_frames = static_cast<size_t>(std::lround(loop_seconds * RATE));
  size_t tail = static_cast<size_t>(3 * RATE);
  Layers L = layers_make(loop_frames + tail);
  Instrument lead = lead_sound(t.lead);
  Instrument second = lead_sound(t.lead == 3 ? 0 : 3);

  const Progression* progs[4] = {&t.prog_a, &t.prog_a, &t.prog_b, &t.prog_a};
  for (int sec = 0; sec < 4; ++sec) {
    int bar0 = sec * BARS_PER_SECTION;
    const Progression& p = *progs[sec];
    render_pad(L, c, t, p, bar0, BARS_PER_SECTION, sec == 2 ? 1.0f : 0.85f);
    render_bass(L, c, t, p, bar0, BARS_PER_SECTION, sec == 2 ? (t.bass + 3) % BASS_FIGURES : t.bass);
    render_drums(L, c, t, bar0, BARS_PER_SECTION, sec == 2 ? (t.drums + 3) % GROOVE_COUNT : t.drums, true, true,
                 1.0f);
    if (sec != 0) render_arp(L, c, t, p, bar0, BARS_PER_SECTION, sec == 2 ? 0.8f : 1.0f);
    const Melody& m = sec == 2 ? b : a;
    render_melody(L, c, t, m, p, bar0, lead, 1.0f, 0, 0, 0.1f, t.seed + 100 * sec);
    if (sec == 1 || sec == 3)  // a second voice a third below the tune
      render_melody(L, c, t, m, p, bar0, second, 0.55f, 0, -2, -0.35f, t.seed + 1000 + 100 * sec);
  }
  Stereo mixed = mixdown(L, c, 0.75);
  // Fold everything that rings past the loop end back onto its start.
  for (size_t i = 0; i < tail; ++i) {
    mixed.l[i] += mixed.l[loop_frames + i];
    mixed.r[i] += mixed.r[loop_frames + i];
  }
  mixed.l.resize(loop_frames);
  mixed.r.resize(loop_frames);
  compress(mixed, 0.3f, 2.5f, true);
  limit(mixed, 0.5f, true);
  normalise(mixed);
  return mixed;
}

// The ending: an intro, the theme twice (the second time with drums and a
// harmony voice), and a slowing cadence onto a long final chord.
Stereo ending_tune() {
  Tune t{92, 53, MODE_MAJOR, {0, 3, 5, 4, 0, 3, 1, 4}, {3, 4, 0, 0, 0, 0, 0, 0}, 3, 2, 3, 0xE11D};
  Rng rng{t.seed};
  Melody theme = make_section(t.prog_a, 4, 13, rng, 5, 0, 1);
  Clock c{static_cast<double>(t.bpm)};
  constexpr int INTRO = 2;
  int final_bar = INTRO + 16 + 2;
  c.rit_start = (INTRO + 16) * 4;
  c.rit_len = 12;
  c.rit_end_factor = 0.55;
  double end_seconds = c.seconds((final_bar + 1) * 4) + 3.5;
  size_t frames = static_cast<size_t>(std::lround(end_seconds * RATE));
  Layers L = layers_make(frames);
  Instrument lead = lead_sound(3);
  Instrument bright = lead_sound(0);

  Progression intro{0, 3, 0, 0, 0, 0, 0, 0};
  render_pad(L, c, t, intro, 0, INTRO, 0.9f);
  render_arp(L, c, t, intro, 0, INTRO, 0.8f);
  render_pad(L, c, t, t.prog_a, INTRO, 8, 0.9f);
  render_bass(L, c, t, t.prog_a, INTRO, 8, 2);
  render_arp(L, c, t, t.prog_a, INTRO, 8, 0.6f);
  render_melody(L, c, t, theme, t.prog_a, INTRO, lead, 1.0f, 0, 0, 0.0f, 5);
  render_pad(L, c, t, t.prog_a, INTRO + 8, 8, 1.0f);
  render_bass(L, c, t, t.prog_a, INTRO + 8, 8, 1);
  render_arp(L, c, t, t.prog_a, INTRO + 8, 8, 0.8f);
  render_drums(L, c, t, INTRO + 8, 8, 0, true, true, 0.8f);
  render_melody(L, c, t, theme, t.prog_a, INTRO + 8, bright, 0.9f, 0, 0, 0.1f, 6);
  render_melody(L, c, t, theme, t.prog_a, INTRO + 8, lead, 0.6f, 0, -2, -0.35f, 7);

  // Cadence: IV, V, then the home chord held while everything rings out.
  Progression cadence{3, 4, 0, 0, 0, 0, 0, 0};
  int cad_bar = INTRO + 16;
  render_pad(L, c, t, cadence, cad_bar, 2, 1.0f);
  render_bass(L, c, t, cadence, cad_bar, 2, 2);
  render_drums(L, c, t, cad_bar, 2, 3, true, true, 0.8f);
  Melody closing = {{0, 4, 8, 1.0f}, {4, 4, 7, 0.9f}, {8, 8, 5, 0.9f}, {16, 4, 6, 0.9f}, {20, 4, 8, 0.9f}, {24, 8, 11, 1.0f}};
  render_melody(L, c, t, closing, cadence, cad_bar, bright, 0.9f, 0, 0, 0.1f, 8);
  render_melody(L, c, t, closing, cadence, cad_bar, lead, 0.6f, 0, -2, -0.35f, 9);

  double t_end = c.seconds(final_bar * 4);
  double hold = c.seconds((final_bar + 1) * 4) - t_end + 1.5;
  Instrument pad = pad_sound();
  pad.release = 2.0f;
  Instrument ring = lead_sound(3);
  ring.release = 1.8f;
  for (int k = 0; k < 3; ++k) {
    render_note(L.pad, t_end, hold, static_cast<float>(step_note(t, 2 * k, 0) - 12), pad, 1.3f, -0.4f + 0.4f * k, 40 + k);
    render_note(L.lead, t_end, hold * 0.8, static_cast<float>(step_note(t, 7 + 2 * k, 0)), ring, 0.5f, -0.4f + 0.4f * k, 50 + k);
  }
  render_note(L.lead, t_end, hold, static_cast<float>(step_note(t, 14, 0)), bright, 0.8f, 0.1f, 60);
  Instrument low = bass_sound();
  low.release = 1.5f;
  render_note(L.rest, t_end, hold, static_cast<float>(step_note(t, 0, 0) - 24), low, 1.0f, 0.0f, 61);
  drum_kick(L.rest, t_end, 1.0f);
  drum_crash(L.rest, t_end, 1.2f, 62);

  Stereo mixed = mixdown(L, c, 0.75);
  // A gentle fade over the last two seconds so the piece ends in quiet.
  size_t fade = static_cast<size_t>(2 * RATE);
  for (size_t i = 0; i < fade && i < mixed.l.size(); ++i) {
    size_t at = mixed.l.size() - 1 - i;
    float k = static_cast<float>(i) / fade;
    mixed.l[at] *= k;
    mixed.r[at] *= k;
  }
  compress(mixed, 0.3f, 2.5f, false);
  limit(mixed, 0.5f, false);
  normalise(mixed);
  return mixed;
}

// The ten stage tunes: key, mode, tempo, progressions and sounds of each.
const std::array<Tune, 10> STAGE_TUNES = {{
    {128, 60, MODE_MAJOR, {0, 4, 5, 3, 0, 4, 3, 4}, {5, 3, 0, 4, 5, 3, 1, 4}, 0, 1, 0, 101},
    {120, 57, MODE_MINOR, {0, 5, 2, 6, 0, 5, 2, 4}, {3, 0, 5, 4, 3, 0, 5, 4}, 1, 3, 2, 202},
    {136, 65, MODE_MAJOR, {0, 5, 1, 4, 0, 5, 1, 4}, {3, 4, 2, 5, 1, 4, 3, 4}, 3, 2, 1, 303},
    {124, 62, MODE_DORIAN, {0, 3, 0, 3, 0, 3, 6, 6}, {2, 3, 4, 3, 2, 3, 6, 4}, 2, 5, 6, 404},
    {140, 64, MODE_MINOR, {0, 3, 6, 2, 0, 3, 5, 4}, {5, 6, 0, 0, 5, 6, 4, 4}, 4, 0, 5, 505},
    {132, 55, MODE_MAJOR, {3, 4, 2, 5, 3, 4, 5, 4}, {0, 4, 5, 2, 3, 0, 1, 4}, 0, 4, 4, 606},
    {144, 59, MODE_MINOR, {0, 6, 5, 4, 0, 6, 5, 4}, {3, 0, 3, 0, 5, 6, 4, 4}, 1, 7, 9, 707},
    {118, 63, MODE_MIXOLYDIAN, {0, 6, 3, 0, 0, 6, 3, 4}, {5, 4, 3, 0, 5, 6, 1, 4}, 3, 6, 3, 808},
    {150, 60, MODE_MINOR, {0, 5, 3, 4, 0, 5, 3, 4}, {5, 6, 0, 0, 3, 4, 0, 4}, 2, 3, 8, 909},
    {156, 62, MODE_MINOR, {0, 5, 6, 0, 0, 5, 6, 4}, {3, 4, 5, 6, 3, 4, 4, 4}, 4, 7, 7, 1010},
}};

}  // namespace

bool write_music(const std::string& root) {
  for (size_t i = 0; i < STAGE_TUNES.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/data/bgm%02zu.ogg", i + 1);
    if (!ogg_write(root + name, stage_tune(STAGE_TUNES[i]), OGG_QUALITY)) return false;
  }
  return ogg_write(root + "/data/bgm11.ogg", ending_tune(), OGG_QUALITY);
}
