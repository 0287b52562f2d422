// The render calls that reach the video library, as the game makes them
// (render_device.h; render_device_none.cpp is the other half).
#include "render/render_device.h"

#include "render/display.h"
#include "render/image_decode.h"
#include "render/image_runs.h"
#include "platform/platform.h"

void surface_release(SDL_Surface* surface) { SDL_FreeSurface(surface); }

namespace {

// The run table of a picture the direct alpha blit takes (alpha in the top byte of each
// word); none for any other picture, or when memory runs out (it is then blended whole).
ImageRuns* runs_for(const SDL_Surface* image) {
  if (image == nullptr || SDL_MUSTLOCK(image)) return nullptr;
  const SDL_PixelFormat* f = image->format;
  if (f->BytesPerPixel != 4 || f->Amask != 0xff000000u) return nullptr;
  return image_runs_build(image->pixels, image->pitch, image->w, image->h);
}

}  // namespace

void image_load(ImageBank* bank, int slot, const char* path, SDL_Surface* screen,
                int converted) {
  if (bank == nullptr || slot < 0 || slot >= MAX_IMAGES) return;
  // Release first: a load that fails leaves the slot empty, never holding the old picture.
  SDL_Surface*& held = bank->slots[slot];
  if (held != nullptr) {
    SDL_FreeSurface(held);
    held = nullptr;
  }
  image_runs_destroy(bank->runs[slot]);
  bank->runs[slot] = nullptr;
  bank->generation += 1;  // wraps; only equality is ever asked
  SDL_Surface* loaded = image_decode_file(path);  // IMG_Load, safe on broken files
  if (loaded != nullptr && converted == 1) {
    SDL_Surface* result =
        screen != nullptr ? SDL_ConvertSurface(loaded, screen->format, SDL_SRCALPHA) : nullptr;
    if (result != loaded) SDL_FreeSurface(loaded);
    held = result;  // none when the conversion failed
  } else {
    held = loaded;
    bank->runs[slot] = runs_for(held);
  }
  if (held != nullptr) {
    bank->missing[slot].clear();
    return;
  }
  bank->missing[slot] = path;
  bank->missing_converted[slot] = converted;
  platform_file_wanted(path);
}
