// Broken picture files must not crash the game. Each of these was found by the picture
// fuzzer and crashed SDL 1.2 through a null pointer: an XPM text (in SDL_image's loader)
// and a BMP whose header yields an 8-bit picture without a palette (in the library's
// conversion and blit). The image bank refuses them and leaves the slot empty.
#include "render/display.h"
#include "render/image_decode.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string BROKEN_XPM =
    "/* XPM */\nstatic char *x[] = {\n\"4 2 2 1\",\n\"a c #ff0000\",\n\"b c None\","
    "\xf3\xdd\x9e\x9d" "ab\",\n\"baba\"};\n";

const unsigned char BMP_WITHOUT_PALETTE[] = {
    0x42, 0x4d, 0x5e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x28, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x10, 0x00, 0x00,
    0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00, 0x04, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x3c, 0xc3, 0x00, 0x00, 0x78, 0x87,
    0x26, 0x00, 0xb4, 0x4b, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00};

const std::string BROKEN_BMP(reinterpret_cast<const char*>(BMP_WITHOUT_PALETTE), sizeof BMP_WITHOUT_PALETTE);

class RegressImage : public ::testing::TestWithParam<std::string> {};

TEST_P(RegressImage, BrokenPictureNamedAsPngLeavesTheSlotEmptyAndDrawsNothing) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  TempWorkDir dir;
  write_file("data/stage01.png", GetParam());
  Display* display = display_create(480, 272, 32);
  ASSERT_NE(display, nullptr);
  display_load_image_converted(display, IMAGE_PICTURE, "data/stage01.png");
  EXPECT_EQ(image_at(display, IMAGE_PICTURE), nullptr);
  display_load_image(display, IMAGE_SHEET, "data/stage01.png");
  EXPECT_EQ(image_at(display, IMAGE_SHEET), nullptr);
  display_present(display);
  display_destroy(display);

  SDL_RWops* source = SDL_RWFromConstMem(GetParam().data(), static_cast<int>(GetParam().size()));
  EXPECT_EQ(image_decode(source, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FuzzFinds, RegressImage, ::testing::Values(BROKEN_XPM, BROKEN_BMP),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return std::string(info.index == 0 ? "Xpm" : "BmpWithoutPalette");
                         });

}  // namespace
