/*
 * Keeps loaded pictures in numbered slots, with their runs in a second array under the same index.
 * Loads pass the display's current screen to image_load; a path recorded as missing can be retried
 * later with the conversion flag kept for its slot. Destroying the bank releases both, so pointers
 * from the lookups must not outlive it.
 */
#include "render/display.h"

#include "render/image_runs.h"
#include "render/render_device.h"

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
    surface_release(slot);  // ignores an empty slot
    slot = nullptr;
  }
  for (ImageRuns*& runs : bank->runs) {
    image_runs_destroy(runs);
    runs = nullptr;
  }
  delete bank;
}

// Several slots may wait for one path, so the scan continues after a match. With two waiting and
// one still empty after the retry, the result is 1.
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
  // A null image would otherwise match the first empty slot.
  if (bank == nullptr || image == nullptr) return nullptr;
  for (int i = 0; i < MAX_IMAGES; ++i) {
    if (bank->slots[i] == image) return bank->runs[i];
  }
  return nullptr;
}

SDL_Surface* image_at(Display* display, int slot) {
  if (display == nullptr || display->images == nullptr) return nullptr;
  // Out of range gives null, just as an empty slot does.
  if (slot < 0 || slot >= MAX_IMAGES) return nullptr;
  return display->images->slots[slot];
}

void display_load_image(Display* display, int slot, const char* path) {
  // A logic-only display returns before its images or screen are used; display itself must not be
  // null.
  if (display->logic_only != 0) return;
  image_load(display->images, slot, path, display->screen, 0);
}

void display_load_image_converted(Display* display, int slot, const char* path) {
  if (display->logic_only != 0) return;
  image_load(display->images, slot, path, display->screen, 1);
}
