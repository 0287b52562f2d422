// The browser page shows the picture upright, and its arrow keys turn with it.
#include "upright_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(WebUprightKeys, ArrowsTurnWithThePictureOtherKeysStay) {
  struct Case { SDLKey pressed, seen; };
  constexpr Case cases[] = {
      {SDLK_LEFT, SDLK_UP},    {SDLK_RIGHT, SDLK_DOWN}, {SDLK_UP, SDLK_RIGHT}, {SDLK_DOWN, SDLK_LEFT},
      {SDLK_z, SDLK_z},        {SDLK_SPACE, SDLK_SPACE}, {SDLK_ESCAPE, SDLK_ESCAPE}, {SDLK_KP8, SDLK_KP8},
  };
  for (const Case& c : cases) EXPECT_EQ(upright_arrow_key(c.pressed), c.seen) << c.pressed;
}

}  // namespace
