#include "render/image_decode.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::int64_t PNG_SIGNATURE_SIZE = 8;
constexpr std::int64_t PNG_CHUNK_OVERHEAD = 12;  // length, type, checksum
constexpr std::uint32_t PNG_MAX_CHUNK_LENGTH = 0x7fffffff;

std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// Walks a PNG's chunks from the signature on, up to IEND or the end of the stream, and
// seeks back. Returns 0 when a chunk's length runs past the end of the stream: libpng
// would go on reading past the end, and checksumming what it gets, for minutes.
int png_chunks_fit(SDL_RWops* source) {
  const std::int64_t start = SDL_RWtell(source);
  const std::int64_t end = SDL_RWseek(source, 0, RW_SEEK_END);
  int fits = start >= 0 && end >= 0;
  std::int64_t at = start + PNG_SIGNATURE_SIZE;
  while (fits && end - at >= 8) {
    unsigned char header[8];
    if (SDL_RWseek(source, static_cast<int>(at), RW_SEEK_SET) < 0 || SDL_RWread(source, header, 8, 1) != 1) break;
    const std::uint32_t length = big_endian_32(header);
    fits = length <= PNG_MAX_CHUNK_LENGTH && length + PNG_CHUNK_OVERHEAD <= end - at;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    at += PNG_CHUNK_OVERHEAD + length;
  }
  SDL_RWseek(source, static_cast<int>(start), RW_SEEK_SET);
  return fits;
}

}  // namespace

SDL_Surface* image_decode(SDL_RWops* source, const char* type) {
  if (source == nullptr) return nullptr;
  if (IMG_isXPM(source)) {  // looks at the first bytes and seeks back
    SDL_RWclose(source);
    return nullptr;
  }
  if (IMG_isPNG(source) && !png_chunks_fit(source)) {
    SDL_RWclose(source);
    return nullptr;
  }
  SDL_Surface* image = IMG_LoadTyped_RW(source, 1, const_cast<char*>(type));
  // A broken BMP header can give an 8-bit picture without a palette, which the
  // library's own conversions and blits then read through a null pointer, or a picture
  // of 0 bits per pixel with a nonsense size, whose conversion takes seconds and
  // hundreds of megabytes.
  const SDL_PixelFormat* format = image != nullptr ? image->format : nullptr;
  if (format != nullptr &&
      (format->BytesPerPixel == 0 || (format->BitsPerPixel <= 8 && format->palette == nullptr))) {
    SDL_FreeSurface(image);
    return nullptr;
  }
  return image;
}

SDL_Surface* image_decode_file(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return image_decode(SDL_RWFromFile(path, "rb"), dot != nullptr ? dot + 1 : nullptr);
}
