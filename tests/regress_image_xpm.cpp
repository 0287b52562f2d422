// A broken picture file must not crash the game. This XPM text (found by the picture
// fuzzer) sends SDL_image 1.2's XPM loader through a null pointer; the image bank now
// refuses XPM pictures and leaves the slot empty.
#include "render/display.h"
#include "render/image_decode.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string BROKEN_XPM =
    "/* XPM */\nstatic char *x[] = {\n\"4 2 2 1\",\n\"a c #ff0000\",\n\"b c None\","
    "\xf3\xdd\x9e\x9d" "ab\",\n\"baba\"};\n";

TEST(RegressImage, BrokenXpmNamedAsAPictureLeavesTheSlotEmpty) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  TempWorkDir dir;
  write_file("data/stage01.png", BROKEN_XPM);
  Display* display = display_create(480, 272, 32);
  ASSERT_NE(display, nullptr);
  display_load_image_converted(display, IMAGE_PICTURE, "data/stage01.png");
  EXPECT_EQ(image_at(display, IMAGE_PICTURE), nullptr);
  display_load_image(display, IMAGE_SHEET, "data/stage01.png");
  EXPECT_EQ(image_at(display, IMAGE_SHEET), nullptr);
  display_destroy(display);
}

TEST(RegressImage, DecoderRefusesTheBrokenXpmFromMemory) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  SDL_RWops* source = SDL_RWFromConstMem(BROKEN_XPM.data(), static_cast<int>(BROKEN_XPM.size()));
  EXPECT_EQ(image_decode(source, nullptr), nullptr);
}

}  // namespace
