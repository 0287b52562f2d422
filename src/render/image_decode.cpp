#include "render/image_decode.h"

#include <SDL_image.h>

#include <cstring>

SDL_Surface* image_decode(SDL_RWops* source, const char* type) {
  if (source == nullptr) return nullptr;
  if (IMG_isXPM(source)) {  // looks at the first bytes and seeks back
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
