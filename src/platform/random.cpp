#include "platform/random.h"

#include <cstdlib>

namespace {

// The gap between the two words a draw adds, and how many draws seeding throws away,
// both as glibc has them.
constexpr int GLIBC_RANDOM_GAP = 3;
constexpr int GLIBC_RANDOM_DISCARDS = GLIBC_RANDOM_WORDS * 10;

#ifndef __GLIBC__
// This platform's generator: the C library's own is process-wide too.
GlibcRandom page_generator = glibc_random_seeded(1);
#endif

}  // namespace

GlibcRandom glibc_random_seeded(unsigned seed) {
  GlibcRandom g{};
  // A seed of 0 would leave every word 0: glibc takes 1 in its place.
  std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
  g.words[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < GLIBC_RANDOM_WORDS; ++i) {
    // 16807 * word mod (2^31 - 1) by Schrage's method, without overflow (truncating
    // division, as glibc does it).
    const std::int32_t hi = word / 127773;
    const std::int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    g.words[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
  }
  g.front = GLIBC_RANDOM_GAP;
  g.rear = 0;
  for (int i = 0; i < GLIBC_RANDOM_DISCARDS; ++i) static_cast<void>(glibc_random_next(&g));
  return g;
}

int glibc_random_next(GlibcRandom* g) {
  std::uint32_t& front = g->words[static_cast<std::size_t>(g->front)];
  front += g->words[static_cast<std::size_t>(g->rear)];  // modulo 2^32
  const int draw = static_cast<int>(front >> 1);          // the low bit is the weakest
  g->front = (g->front + 1) % GLIBC_RANDOM_WORDS;
  g->rear = (g->rear + 1) % GLIBC_RANDOM_WORDS;
  return draw;
}

#ifdef __GLIBC__
void random_seed(unsigned seed) { std::srand(seed); }
int random_draw() { return std::rand(); }
#else
void random_seed(unsigned seed) { page_generator = glibc_random_seeded(seed); }
int random_draw() { return glibc_random_next(&page_generator); }
#endif
