// The generator every platform draws from: its written-out sequence is glibc's rand()
// draw for draw, so a run recorded in the page (whose C library draws another sequence)
// replays to the same score items on the desktop and the server.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

TEST(GlibcRandom, DrawsTheCLibrarysSequenceForEverySeed) {
  // 0 stands for 1 in glibc; the others reach both halves of the seed's range.
  for (const unsigned seed : {0U, 1U, 2U, 12345U, 0x7fffffffU, 0x80000000U, UINT_MAX}) {
    SCOPED_TRACE(seed);
    GlibcRandom g = glibc_random_seeded(seed);
    std::srand(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(glibc_random_next(&g), std::rand()) << "draw " << i;
  }
}

TEST(GlibcRandom, TheProgramsGeneratorStartsAgainOnEachSeed) {
  random_seed(1);
  const int first = random_draw();
  for (int i = 0; i < 100; ++i) static_cast<void>(random_draw());
  random_seed(1);
  EXPECT_EQ(random_draw(), first);
  GlibcRandom g = glibc_random_seeded(1);
  EXPECT_EQ(glibc_random_next(&g), first);
}
