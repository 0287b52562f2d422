/*
 * Turns float samples into mono WAV or stereo Ogg Vorbis files, and saves plain text. The WAV
 * writer builds the whole file in one byte buffer through the little-endian helpers and writes it
 * in one go. The Ogg writer streams instead: samples go to the encoder in chunks, its blocks
 * become packets, and packets are gathered into pages that reach the file as they fill. The
 * writers report failure through their return value, including an error that appears only on
 * closing.
 */
#include "encode.h"
#include "assets.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Low byte first whatever the host's byte order: 36 becomes 24 00 00 00 in hex.
void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters without the terminator, so a shorter name needs padding, as in
// "fmt ".
void put_tag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Writes every page that is ready (all of them when flushing); sets eos when the
// last page of the stream went out.
bool write_pages(std::FILE* f, ogg_stream_state* os, bool flush, bool* eos) {
  ogg_page page;
  while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, f) != static_cast<size_t>(page.header_len)) return false;
    if (std::fwrite(page.body, 1, page.body_len, f) != static_cast<size_t>(page.body_len)) return false;
    if (eos != nullptr && ogg_page_eos(&page)) *eos = true;
  }
  return true;
}

}  // namespace

bool wav_write(const std::string& path, const std::vector<float>& mono) {
  std::vector<std::uint8_t> b;
  std::uint32_t data_bytes = static_cast<std::uint32_t>(mono.size() * 2);
  put_tag(b, "RIFF");
  // The RIFF size leaves out its own eight leading bytes: three samples give 6 data bytes, a size
  // of 42 and a file of 50 bytes.
  put_u32(b, 36 + data_bytes);
  put_tag(b, "WAVE");
  put_tag(b, "fmt ");
  put_u32(b, 16);
  put_u16(b, 1);  // PCM
  put_u16(b, 1);  // mono
  put_u32(b, RATE);
  put_u32(b, RATE * 2);
  put_u16(b, 2);
  put_u16(b, 16);
  put_tag(b, "data");
  put_u32(b, data_bytes);
  for (float v : mono) {
    // Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767, -1 gives -32767. Clamping
    // must come first, or louder samples would wrap around in the cast.
    long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);  // nearest
    put_u16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

bool ogg_write(const std::string& path, const Stereo& audio, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // The file opens only once the encoder is ready, so every path from here closes it
  // exactly once, at the end.
  std::FILE* f = vorbis_encode_init_vbr(&vi, 2, RATE, quality) == 0 ? std::fopen(path.c_str(), "wb") : nullptr;
  // Null means either the encoder refused the settings or the file did not open; vi needs clearing
  // in both cases.
  if (f == nullptr) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "ZELQ block");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5a454c51);  // fixed serial: same bytes every run

  ogg_packet header, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  // Flushing here makes the audio start on a fresh page, as Ogg Vorbis requires.
  bool ok = write_pages(f, &os, true, nullptr);

  constexpr size_t CHUNK = 1024;
  size_t frames = audio.l.size();
  size_t pos = 0;
  bool eos = false;
  while (ok && !eos) {
    // pos never passes frames, so the subtraction cannot wrap: 2500 frames go in as 1024, 1024,
    // 452 and then 0.
    size_t n = std::min(CHUNK, frames - pos);
    // An empty write tells the encoder the stream has ended.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        buffer[0][i] = audio.l[pos + i];
        buffer[1][i] = audio.r[pos + i];
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    // One chunk may yield no block or several, because the encoder holds samples back until it has
    // enough.
    while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (ok && vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        ok = write_pages(f, &os, false, &eos);
      }
    }
  }
  if (ok) ok = write_pages(f, &os, true, nullptr);

  // The encoder state refers to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Closing comes before the test of ok, so the file is closed even after a failed write.
  return std::fclose(f) == 0 && ok;
}

bool write_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}
