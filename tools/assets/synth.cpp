/*
 * Builds sound by adding voices into a stereo float buffer, then shaping the buffer as a whole.
 * Notes and drums compute one mono sample per frame and hand it to add_frame, which pans it and
 * sums it in, so voices may overlap in any order. Voices that use noise take a seed and create
 * their own generator, so equal arguments give equal noise. The echo, compressor and limiter
 * rewrite the finished mix, so they belong after the last voice; the latter two measure the peak
 * afresh, making their thresholds relative to whatever the previous step left.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double TAU = 6.283185307179586;

// Band-limited step correction for the saw and pulse waves.
double poly_blep(double t, double dt) {
  // Just after the wrap the correction climbs from -1 to 0 over one sample step, and just before
  // it from 0 to 1. A saw that would jump from 1 to -1 thus passes through 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// phase must lie in 0..1, and dt is the phase step per sample, which sets how wide the smoothed
// edges are. Only the noise wave draws from rng.
double wave_sample(Wave w, double phase, double dt, Rng& rng) {
  switch (w) {
    case WAVE_SINE:
      return std::sin(TAU * phase);
    case WAVE_TRIANGLE:
      return 1.0 - 4.0 * std::fabs(phase - 0.5);
    case WAVE_SAW:
      return 2.0 * phase - 1.0 - poly_blep(phase, dt);
    case WAVE_SQUARE:
    case WAVE_PULSE25: {
      double width = w == WAVE_SQUARE ? 0.5 : 0.25;
      double v = phase < width ? 1.0 : -1.0;
      v += poly_blep(phase, dt);
      // The falling edge sits at width, so the phase is shifted to put that edge at 0 and wrapped
      // back into range before the same correction is subtracted.
      double shifted = phase - width;
      if (shifted < 0) shifted += 1.0;
      v -= poly_blep(shifted, dt);
      return v * 0.8;
    }
    case WAVE_NOISE:
      return rng.uniform() * 2.0 - 1.0;
  }
  return 0.0;
}

// Frames outside the buffer are dropped, so a voice may start before it or ring past its end. Pan
// -1 gives angle 0 (left only), 0 gives 45 degrees (about 0.707 on each side) and 1 gives 90
// degrees (right only).
void add_frame(Stereo& out, long i, float v, float pan) {
  if (i < 0 || i >= static_cast<long>(out.l.size())) return;
  // Equal-power panning.
  float a = (pan + 1.0f) * 0.25f * 3.14159265f;
  out.l[i] += v * std::cos(a);
  out.r[i] += v * std::sin(a);
}

}  // namespace

Stereo stereo_make(size_t frames) {
  Stereo s;
  s.l.assign(frames, 0.0f);
  s.r.assign(frames, 0.0f);
  return s;
}

// Note 69 is 440 Hz and 12 semitones double it, so 81 gives 880; fractions are valid, which glide
// and vibrato rely on.
float midi_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

void render_note(Stereo& out, double t0, double dur, float note, const Instrument& ins, float vel, float pan,
                 std::uint64_t seed) {
  Rng rng{seed};
  long start = std::lround(t0 * RATE);
  // At least one held frame, so release_from is set before the release reads it.
  long held = std::max(1L, std::lround(dur * RATE));
  long total = held + std::lround(ins.release * RATE) + 1;
  double pa = 0, pb = 0;
  double lp1 = 0, lp2 = 0;
  float release_from = 0;
  for (long i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / RATE;
    // Envelope: attack, decay to sustain while held, then release.
    float env;
    if (i < held) {
      // The attack starts at a tenth of full level, not at silence. An attack or decay of 0 fails
      // its comparison and is skipped, so neither is ever a divisor of 0.
      if (t < ins.attack) env = static_cast<float>(0.1 + 0.9 * t / ins.attack);
      else if (t < ins.attack + ins.decay) env = 1.0f - (1.0f - ins.sustain) * static_cast<float>((t - ins.attack) / ins.decay);
      else env = ins.sustain;
      // Remembering the last held level lets a short note fade from where it got to: released
      // halfway through its attack, it falls from about 0.55, not from sustain.
      release_from = env;
    } else {
      double tr = static_cast<double>(i - held) / RATE;
      env = release_from * static_cast<float>(std::max(0.0, 1.0 - tr / std::max(0.001f, ins.release)));
    }
    float pitch = note;
    if (ins.glide_semis != 0.0f && t < ins.glide_time)
      pitch += ins.glide_semis * static_cast<float>(1.0 - t / ins.glide_time);
    if (ins.vibrato_depth > 0 && t > ins.vibrato_delay) {
      float ramp = static_cast<float>(std::min(1.0, (t - ins.vibrato_delay) / 0.2));
      pitch += ins.vibrato_depth * ramp * static_cast<float>(std::sin(TAU * ins.vibrato_rate * t));
    }
    double fa = midi_hz(pitch);
    double fb = fa * std::pow(2.0, ins.detune_cents / 1200.0);
    double da = fa / RATE, db = fb / RATE;
    double v = wave_sample(ins.wave_a, pa, da, rng);
    if (ins.mix_b > 0) v += ins.mix_b * wave_sample(ins.wave_b, pb, db, rng);
    pa += da;
    // One subtraction is enough while the pitch stays below RATE, since the step is then under 1.
    if (pa >= 1.0) pa -= 1.0;
    pb += db;
    if (pb >= 1.0) pb -= 1.0;
    // Two one-pole stages: a gentle 12 dB slope.
    double cutoff = std::min(9000.0, static_cast<double>(ins.cutoff + ins.cutoff_env * env));
    // The filter coefficient for this cutoff: 4000 Hz gives about 0.68. The 9000 cap keeps the
    // cutoff below half the mixing rate, 11025 Hz.
    double k = 1.0 - std::exp(-TAU * cutoff / RATE);
    lp1 += k * (v - lp1);
    lp2 += k * (lp1 - lp2);
    add_frame(out, start + i, static_cast<float>(lp2) * env * ins.gain * vel, pan);
  }
}

void drum_kick(Stereo& out, double t0, float vel) {
  long start = std::lround(t0 * RATE);
  long n = static_cast<long>(0.32 * RATE);
  double phase = 0;
  for (long i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    // The pitch drops from 158 Hz towards 48 Hz. Because it changes, the phase is accumulated step
    // by step instead of being computed from t.
    double f = 48.0 + 110.0 * std::exp(-t * 28.0);
    phase += f / RATE;
    double env = std::exp(-t * 11.0) * std::min(1.0, 0.2 + t * 2000.0);
    double click = i < 40 ? (1.0 - i / 40.0) * 0.3 : 0.0;
    add_frame(out, start + i, static_cast<float>((std::sin(TAU * phase) + click) * env) * 0.85f * vel, 0.0f);
  }
}

void drum_snare(Stereo& out, double t0, float vel, std::uint64_t seed) {
  Rng rng{seed};
  long start = std::lround(t0 * RATE);
  long n = static_cast<long>(0.2 * RATE);
  double phase = 0, hp_prev = 0, hp = 0, bp = 0;
  for (long i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    phase += 185.0 / RATE;
    // The 185 Hz body dies away faster (30) than the noise (17), so the tail is mostly noise.
    double tone = std::sin(TAU * phase) * std::exp(-t * 30.0);
    double noise = rng.uniform() * 2.0 - 1.0;
    hp = 0.85 * (hp + noise - hp_prev);  // lift the noise off the low end
    hp_prev = noise;
    bp += 0.55 * (hp - bp);
    double v = tone * 0.55 + bp * std::exp(-t * 17.0) * 0.8;
    add_frame(out, start + i, static_cast<float>(v) * 0.6f * vel, 0.05f);
  }
}

void drum_hat(Stereo& out, double t0, float vel, bool open, std::uint64_t seed) {
  Rng rng{seed};
  long start = std::lround(t0 * RATE);
  double len = open ? 0.22 : 0.05;
  long n = static_cast<long>(len * RATE);
  double prev = 0;
  for (long i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    double noise = rng.uniform() * 2.0 - 1.0;
    double v = noise - prev;  // first difference: bright, thin
    prev = noise;
    // The decay rates go with the lengths above: at the cut the level is down to about 3% closed
    // and 5% open. Lengthen one without the other and the end changes.
    double env = std::exp(-t * (open ? 14.0 : 70.0));
    add_frame(out, start + i, static_cast<float>(v * env) * 0.22f * vel, 0.3f);
  }
}

void drum_crash(Stereo& out, double t0, float vel, std::uint64_t seed) {
  Rng rng{seed};
  long start = std::lround(t0 * RATE);
  long n = static_cast<long>(1.6 * RATE);
  double prev = 0, lp = 0;
  for (long i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / RATE;
    double noise = rng.uniform() * 2.0 - 1.0;
    double v = noise - 0.6 * prev;
    prev = noise;
    lp += 0.7 * (v - lp);
    double env = std::exp(-t * 2.6) * std::min(1.0, t * 800.0 + 0.1);
    add_frame(out, start + i, static_cast<float>(lp * env) * 0.25f * vel, -0.25f);
  }
}

void apply_echo(Stereo& buf, double delay, float feedback, float wet) {
  long d = std::max(1L, std::lround(delay * RATE));
  size_t n = buf.l.size();
  std::vector<float> el(n, 0.0f), er(n, 0.0f);
  // Starting at d keeps i - d valid; a delay as long as the buffer or longer adds nothing. Echoes
  // falling past the end are lost.
  for (size_t i = static_cast<size_t>(d); i < n; ++i) {
    // Left echoes what the right heard, and the other way round.
    el[i] = buf.r[i - d] * 0.5f + er[i - d] * feedback;
    er[i] = buf.l[i - d] * 0.5f + el[i - d] * feedback;
  }
  for (size_t i = 0; i < n; ++i) {
    buf.l[i] += wet * el[i];
    buf.r[i] += wet * er[i];
  }
}

void compress(Stereo& buf, float threshold, float ratio, bool looped) {
  float peak = peak_of(buf);
  if (peak <= 0) return;
  float t = threshold * peak;
  // Per-frame smoothing factors: the follower rises with a 3 ms time constant and falls with 150
  // ms.
  float attack = 1.0f - std::exp(-1.0f / (0.003f * RATE));
  float release = 1.0f - std::exp(-1.0f / (0.15f * RATE));
  size_t n = buf.l.size();
  float env = 0;
  auto follow = [&](size_t i) {
    // The louder channel drives one gain for both, so the stereo image does not shift.
    float level = std::max(std::fabs(buf.l[i]), std::fabs(buf.r[i]));
    env += (level > env ? attack : release) * (level - env);
  };
  if (looped)
    for (size_t i = n - std::min(n, static_cast<size_t>(RATE)); i < n; ++i) follow(i);
  for (size_t i = 0; i < n; ++i) {
    follow(i);
    // With ratio 4 and a level twice the threshold, the gain is 0.5 to the power 0.75, about 0.59,
    // which leaves 1.19 times the threshold.
    float gain = env > t ? std::pow(t / env, 1.0f - 1.0f / ratio) : 1.0f;
    buf.l[i] *= gain;
    buf.r[i] *= gain;
  }
}

void limit(Stereo& buf, float threshold, bool looped) {
  float peak = peak_of(buf);
  if (peak <= 0) return;
  float t = threshold * peak;
  long n = static_cast<long>(buf.l.size());
  // 44 frames at this rate, so the windows below span 89 frames.
  long half = static_cast<long>(0.002 * RATE);
  auto at = [&](long i) -> long {
    // The remainder of a negative index is negative in C++, hence the added n.
    if (looped) return ((i % n) + n) % n;
    return std::clamp(i, 0L, n - 1);
  };
  std::vector<float> need(n);
  for (long i = 0; i < n; ++i) {
    float level = std::max(std::fabs(buf.l[i]), std::fabs(buf.r[i]));
    need[i] = level > t ? t / level : 1.0f;
  }
  // Lowest gain needed anywhere within half a window each side.
  std::vector<float> low(n);
  for (long i = 0; i < n; ++i) {
    float g = 1.0f;
    for (long k = -half; k <= half; ++k) g = std::min(g, need[at(i + k)]);
    low[i] = g;
  }
  // Slow recovery: the gain may rise only gradually (never above what is needed).
  float rel = 1.0f - std::exp(-1.0f / (0.06f * RATE));
  float g = 1.0f;
  long start = looped ? -n / 4 : 0;  // warm up across the seam
  std::vector<float> held(n);
  for (long i = start; i < n; ++i) {
    // The gain drops at once to what is needed but climbs back by only a fraction of the distance
    // to 1 per frame.
    g = std::min(low[at(i)], g + rel * (1.0f - g));
    if (i >= 0) held[i] = g;
  }
  // Smooth the steps; the average of window minima never exceeds the need.
  for (long i = 0; i < n; ++i) {
    float sum = 0;
    for (long k = -half; k <= half; ++k) sum += held[at(i + k)];
    float gain = sum / (2 * half + 1);
    buf.l[i] *= gain;
    buf.r[i] *= gain;
  }
}

// Takes the length from the left channel, so the right must be at least as long. An empty buffer
// gives 0.
float peak_of(const Stereo& s) {
  float p = 0;
  for (size_t i = 0; i < s.l.size(); ++i) p = std::max({p, std::fabs(s.l[i]), std::fabs(s.r[i])});
  return p;
}

void scale_all(Stereo& s, float k) {
  for (float& v : s.l) v *= k;
  for (float& v : s.r) v *= k;
}
