#include "render/display.h"

#include "render/image_decode.h"
#include "render/image_runs.h"

#include <new>

ImageBank* image_bank_create() {
  auto* bank = new (std::nothrow) ImageBank{};
  if (bank == nullptr) return nullptr;
  bank->slots.fill(nullptr);
  bank->runs.fill(nullptr);
  bank->generation = 0;
  return bank;
}

void image_bank_destroy(ImageBank* bank) {
  if (bank == nullptr) return;
  for (SDL_Surface*& slot : bank->slots) {
    SDL_FreeSurface(slot);  // ignores an empty slot
    slot = nullptr;
  }
  for (ImageRuns*& runs : bank->runs) {
    image_runs_destroy(runs);
    runs = nullptr;
  }
  delete bank;
}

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
    return;
  }
  held = loaded;
  bank->runs[slot] = runs_for(held);
}

const ImageRuns* image_runs_of(const ImageBank* bank, const SDL_Surface* image) {
  if (bank == nullptr || image == nullptr) return nullptr;
  for (int i = 0; i < MAX_IMAGES; ++i) {
    if (bank->slots[i] == image) return bank->runs[i];
  }
  return nullptr;
}

SDL_Surface* image_at(Display* display, int slot) {
  if (display == nullptr || display->images == nullptr) return nullptr;
  if (slot < 0 || slot >= MAX_IMAGES) return nullptr;
  return display->images->slots[slot];
}

void display_load_image(Display* display, int slot, const char* path) {
  if (display->logic_only != 0) return;
  image_load(display->images, slot, path, display->screen, 0);
}

void display_load_image_converted(Display* display, int slot, const char* path) {
  if (display->logic_only != 0) return;
  image_load(display->images, slot, path, display->screen, 1);
}
