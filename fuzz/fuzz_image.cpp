// Picture files: IMG_Load_RW of any bytes (through the game's image_decode), then a sprite of the loaded image drawn through
// the plain and the turned path, also after the conversion to the screen format that
// full-screen pictures get. The first PARAM_BYTES bytes choose the sprite (position,
// size, source rectangle, angle, scale, alpha), often partly outside the image or the
// screen; the rest is the file.
#include "fuzz_support.h"
#include "render/display.h"
#include "render/image_decode.h"
#include "render/rotozoom.h"

#include <SDL.h>

namespace {

constexpr std::size_t PARAM_BYTES = 12;
constexpr long MAX_DRAWN_PIXELS = 2048L * 2048L;
Display* display = nullptr;

Sprite sprite_from(const std::uint8_t* p, SDL_Surface* image) {
  Sprite s{};
  s.image_slot = IMAGE_SHEET;
  s.visible = 1;
  s.x = p[0] * 2 - 64;  // -64..446
  s.y = p[1] * 2 - 64;
  s.w = p[2];  // 0..255
  s.h = p[3];
  s.src_x = p[4] - 32;  // from left of the image to far right of small ones
  s.src_y = p[5] - 32;
  s.angle = static_cast<float>((p[6] | (p[7] << 8)) % 3611) / 10.0f;  // 0.0..361.0
  // Scales 0.125..2.0 in eighths, or exactly 1.0 when the low bits say so.
  s.scale_x = (p[8] & 0x30) == 0 ? 1.0f : 0.125f * static_cast<float>((p[8] & 15) + 1);
  s.scale_y = (p[9] & 0x30) == 0 ? 1.0f : 0.125f * static_cast<float>((p[9] & 15) + 1);
  s.alpha = p[10];
  s.image = image;
  return s;
}

void draw_both_ways(Sprite sprite) {
  if (display == nullptr) return;  // renderer not built yet: the decoders alone
  sprite_draw_rotozoom(display, &sprite);
  sprite.scale_x = 1.0f;
  sprite.scale_y = 1.0f;
  sprite.angle = 0.0f;
  sprite_draw_plain(display, &sprite);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
  display = display_create(480, 272, 32);
  if (display != nullptr && display->screen == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < PARAM_BYTES) return 0;
  SDL_RWops* source = SDL_RWFromConstMem(data + PARAM_BYTES, static_cast<int>(size - PARAM_BYTES));
  if (source == nullptr) return 0;
  // The game's own decoding path (IMG_Load_RW behind the guard for broken files); the
  // last choice byte can name the TGA loader, which no signature selects.
  SDL_Surface* image = image_decode(source, (data[11] & 1) != 0 ? "tga" : nullptr);
  if (image == nullptr) return 0;
  // A small file can declare a picture of a hundred million pixels. Converting and
  // drawing that is slow, not wrong (the game would take as long), so the fuzzer only
  // decodes such pictures.
  if (static_cast<long>(image->w) * image->h > MAX_DRAWN_PIXELS) {
    SDL_FreeSurface(image);
    return 0;
  }

  draw_both_ways(sprite_from(data, image));

  // Full-screen pictures are converted the way the image bank converts them.
  SDL_Surface* converted =
      display == nullptr ? nullptr : SDL_ConvertSurface(image, display->screen->format, SDL_SRCALPHA);
  if (converted != nullptr) {
    draw_both_ways(sprite_from(data, converted));
    SDL_FreeSurface(converted);
  }
  SDL_FreeSurface(image);
  return 0;
}
