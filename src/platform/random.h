// The standard pseudo-random generator the score items draw from, seeded once at the
// program's start. Every platform draws the GNU C library's rand() sequence: with glibc
// it is rand() itself; elsewhere (the page's C library draws another sequence) the same
// algorithm written out below, so a run recorded in the page replays to the same items
// on the desktop and on the world ranking's server.
#pragma once

#include <array>
#include <cstdint>

// Seeds the program's generator, as srand(seed).
void random_seed(unsigned seed);
// The next draw, 0..2^31-1, as rand().
int random_draw();

// glibc's rand() (its additive feedback generator of 31 words) as a plain record, for the
// platforms without glibc and for the test that holds it to glibc's own.
constexpr int GLIBC_RANDOM_WORDS = 31;
struct GlibcRandom {
  std::array<std::uint32_t, GLIBC_RANDOM_WORDS> words;
  int front;  // the word the next draw adds to
  int rear;   // the word it adds
};
GlibcRandom glibc_random_seeded(unsigned seed);
int glibc_random_next(GlibcRandom* g);
