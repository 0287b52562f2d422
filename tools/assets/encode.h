// Sound file writers: 16-bit PCM WAV and Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

// Mono 16-bit WAV at RATE. Samples are clipped to -1..1.
bool wav_write(const std::string& path, const std::vector<float>& mono);
// Stereo Ogg Vorbis at RATE with a fixed stream serial number, so the bytes are
// the same on every run. quality is libvorbisenc's VBR quality (-0.1 .. 1).
bool ogg_write(const std::string& path, const Stereo& audio, float quality);
