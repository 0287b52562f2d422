#include "render/display.h"

#include "render/image_decode.h"
#include "render/image_runs.h"
#include "platform/platform.h"

#include <new>

ImageBank* image_bank_create() {
  auto* bank = new (std::nothrow) ImageBank{};
  if (bank == nullptr) return nullptr;
  bank->slots.fill(nullptr);
  bank->runs.fill(nullptr);
  bank->generation = 0;
  bank->missing_converted.fill(0);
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

int display_load_missing(Display* display, const char* path) {
  if (display == nullptr || display->images == nullptr || path == nullptr || path[0] == '\0') return 0;
  ImageBank* bank = display->images;
  int filled = 0;
  for (int slot = 0; slot < MAX_IMAGES; ++slot) {
    if (bank->missing[slot] != path) continue;
    image_load(bank, slot, path, display->screen, bank->missing_converted[slot]);
    if (bank->slots[slot] != nullptr) ++filled;
  }
  return filled;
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
