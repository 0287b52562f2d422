// The synthesiser of the content generator: oscillators, envelopes, a filter and
// a few drum voices, all rendering into float buffers at the game's mixing rate.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"  // Rng

constexpr int RATE = 22050;

struct Stereo {
  std::vector<float> l;
  std::vector<float> r;
};

Stereo stereo_make(size_t frames);
float midi_hz(float note);

enum Wave { WAVE_SINE, WAVE_TRIANGLE, WAVE_SAW, WAVE_SQUARE, WAVE_PULSE25, WAVE_NOISE };

// A note's sound: two oscillators, an amplitude envelope, a low-pass filter that
// opens with the envelope, vibrato and an optional pitch glide at the start.
struct Instrument {
  Wave wave_a = WAVE_SQUARE;
  Wave wave_b = WAVE_SAW;
  float mix_b = 0.0f;          // level of the second oscillator
  float detune_cents = 0.0f;   // second oscillator's offset
  float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.05f;  // seconds / level
  float cutoff = 4000.0f;      // filter cutoff in Hz at rest
  float cutoff_env = 0.0f;     // extra Hz at the envelope's peak
  float vibrato_depth = 0.0f;  // semitones
  float vibrato_rate = 5.5f;   // Hz
  float vibrato_delay = 0.15f; // seconds before the vibrato starts
  float glide_semis = 0.0f;    // start this many semitones off and slide in
  float glide_time = 0.03f;
  float gain = 0.3f;
};

// Adds one note to out, starting at second t0, held for dur seconds (the release
// follows), at the given loudness and stereo position (-1 left .. 1 right).
void render_note(Stereo& out, double t0, double dur, float note, const Instrument& ins, float vel, float pan,
                 std::uint64_t seed);

// Drum voices added at second t0.
void drum_kick(Stereo& out, double t0, float vel);
void drum_snare(Stereo& out, double t0, float vel, std::uint64_t seed);
void drum_hat(Stereo& out, double t0, float vel, bool open, std::uint64_t seed);
void drum_crash(Stereo& out, double t0, float vel, std::uint64_t seed);

// A stereo echo: taps of delay seconds, fed back with the given amount, mixed in
// at wet; left and right alternate (ping-pong).
void apply_echo(Stereo& buf, double delay, float feedback, float wet);

// Evens out the loudness: above threshold (relative to the peak) the level grows
// only 1/ratio as fast. When looped is true the follower starts in the state the
// end of the buffer leaves it in, so a looping piece is treated the same across
// its seam.
void compress(Stereo& buf, float threshold, float ratio, bool looped);

// Holds peaks to threshold (relative to the current peak) with a gain that
// looks ahead 2 ms and recovers over about 60 ms, so transients are tamed
// without clicks. looped treats the buffer as circular.
void limit(Stereo& buf, float threshold, bool looped);

float peak_of(const Stereo& s);
void scale_all(Stereo& s, float k);
