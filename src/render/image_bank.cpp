#include "render/display.h"

#include "render/image_decode.h"

#include <new>

ImageBank* image_bank_create() {
  auto* bank = new (std::nothrow) ImageBank{};
  if (bank == nullptr) return nullptr;
  bank->slots.fill(nullptr);
  return bank;
}

void image_bank_destroy(ImageBank* bank) {
  if (bank == nullptr) return;
  for (SDL_Surface*& slot : bank->slots) {
    SDL_FreeSurface(slot);  // ignores an empty slot
    slot = nullptr;
  }
  delete bank;
}

void image_load(ImageBank* bank, int slot, const char* path, SDL_Surface* screen,
                int converted) {
  if (bank == nullptr || slot < 0 || slot >= MAX_IMAGES) return;
  // Release first: a load that fails leaves the slot empty, never holding the old picture.
  SDL_Surface*& held = bank->slots[slot];
  if (held != nullptr) {
    SDL_FreeSurface(held);
    held = nullptr;
  }
  SDL_Surface* loaded = image_decode_file(path);  // IMG_Load, safe on broken files
  if (loaded != nullptr && converted == 1) {
    SDL_Surface* result =
        screen != nullptr ? SDL_ConvertSurface(loaded, screen->format, SDL_SRCALPHA) : nullptr;
    if (result != loaded) SDL_FreeSurface(loaded);
    held = result;  // none when the conversion failed
    return;
  }
  held = loaded;
}

SDL_Surface* image_at(Display* display, int slot) {
  if (display == nullptr || display->images == nullptr) return nullptr;
  if (slot < 0 || slot >= MAX_IMAGES) return nullptr;
  return display->images->slots[slot];
}

void display_load_image(Display* display, int slot, const char* path) {
  image_load(display->images, slot, path, display->screen, 0);
}

void display_load_image_converted(Display* display, int slot, const char* path) {
  image_load(display->images, slot, path, display->screen, 1);
}
