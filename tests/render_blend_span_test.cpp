// The span kernels and run tables behind the direct alpha blit: the SSE2 forms against
// the scalar ones on every channel, alpha and screen value, the solid form against the
// full blend, and run tables against the pixels they were built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "render/blend_span.h"
#include "render/image_runs.h"

namespace {

using Words = std::vector<std::uint32_t>;

// Every source value s against every screen value d in the three channels at once (green
// mirrored so it differs from red), for one alpha; the screen's top byte varies, since a
// transparent pixel must keep it and a blend must replace it.
void all_pairs(std::uint32_t a, Words* src, Words* dst) {
  src->clear();
  dst->clear();
  for (std::uint32_t s = 0; s < 256; ++s) {
    for (std::uint32_t d = 0; d < 256; ++d) {
      src->push_back((a << 24) | (s << 16) | ((255 - s) << 8) | s);
      dst->push_back((((s * 7 + d) & 3) == 0 ? 0xffu : (s + d) & 1) << 24 | (d << 16) |
                     ((255 - d) << 8) | d);
    }
  }
}

#if defined(ZELQ_BLEND_SSE2)
TEST(BlendSpan, SseAndScalarGiveTheSameWordsForEveryAlphaAndChannelPair) {
  Words src, dst;
  for (std::uint32_t a = 0; a < 256; ++a) {
    all_pairs(a, &src, &dst);
    Words scalar = dst, sse = dst;
    blend_span_scalar(src.data(), scalar.data(), static_cast<int>(src.size()));
    blend_span_sse2(src.data(), sse.data(), static_cast<int>(src.size()));
    ASSERT_EQ(scalar, sse) << "alpha " << a;
    if (a == 0 || a == 255) continue;
    Words partial = dst;
    partial_span_sse2(src.data(), partial.data(), static_cast<int>(src.size()));
    ASSERT_EQ(scalar, partial) << "alpha " << a << ", partial run";
    // Runs of one source value: 256 screen values each.
    for (std::size_t at = 0; at < src.size(); at += 256) {
      Words even_scalar(dst.begin() + at, dst.begin() + at + 256), even_sse = even_scalar;
      even_span_scalar(src[at], even_scalar.data(), 256);
      even_span_sse2(src[at], even_sse.data(), 255);  // an odd length: the tail too
      even_span_sse2(src[at], even_sse.data() + 255, 1);
      ASSERT_TRUE(std::equal(even_scalar.begin(), even_scalar.end(), scalar.begin() + at))
          << "alpha " << a;
      ASSERT_EQ(even_scalar, even_sse) << "alpha " << a << ", even run";
    }
  }
}

TEST(BlendSpan, SseHandlesEveryTailLength) {
  std::mt19937 random(7);
  for (int n = 0; n <= 11; ++n) {
    Words src(n), dst(n);
    for (int i = 0; i < n; ++i) {
      src[i] = random();
      dst[i] = random();
    }
    Words scalar = dst, sse = dst;
    blend_span_scalar(src.data(), scalar.data(), n);
    blend_span_sse2(src.data(), sse.data(), n);
    EXPECT_EQ(scalar, sse) << "blend, " << n << " pixels";
    for (std::uint32_t& s : src) s |= 0xff000000u;
    scalar = dst;
    sse = dst;
    solid_span_scalar(src.data(), scalar.data(), n);
    solid_span_sse2(src.data(), sse.data(), n);
    EXPECT_EQ(scalar, sse) << "solid, " << n << " pixels";
  }
}
#endif

TEST(BlendSpan, SolidFormIsTheBlendAtAlpha255) {
  Words src, dst;
  all_pairs(255, &src, &dst);
  Words blended = dst, solid = dst;
  blend_span_scalar(src.data(), blended.data(), static_cast<int>(src.size()));
  solid_span_scalar(src.data(), solid.data(), static_cast<int>(src.size()));
  EXPECT_EQ(blended, solid);
  solid = dst;
  solid_span(src.data(), solid.data(), static_cast<int>(src.size()));  // this build's fastest
  EXPECT_EQ(blended, solid);
}

// One row per case: alpha values of a small picture and the runs expected.
TEST(ImageRuns, RowsSplitIntoTransparentOpaqueAndPartialRuns) {
  struct Case {
    std::vector<std::uint32_t> alphas;
    std::vector<std::pair<int, RunKind>> runs;  // start, kind
  };
  const Case cases[] = {
      {{0, 0, 255, 255, 128, 0}, {{0, RUN_CLEAR}, {2, RUN_SOLID}, {4, RUN_BLEND}, {5, RUN_CLEAR}}},
      {{255}, {{0, RUN_SOLID}}},
      {{1, 254, 128}, {{0, RUN_BLEND}}},
      {{0, 255, 0, 255}, {{0, RUN_CLEAR}, {1, RUN_SOLID}, {2, RUN_CLEAR}, {3, RUN_SOLID}}},
      // Equal partial pixels (the colour is the same throughout) make an even run.
      {{128, 128, 128, 0, 7, 9}, {{0, RUN_EVEN}, {3, RUN_CLEAR}, {4, RUN_BLEND}}},
  };
  for (const Case& c : cases) {
    Words row;
    for (std::uint32_t a : c.alphas) row.push_back(a << 24 | 0x123456u);
    const int w = static_cast<int>(row.size());
    ImageRuns* runs = image_runs_build(row.data(), w * 4, w, 1);
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->row_first[1] - runs->row_first[0], c.runs.size());
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(run_start(runs->runs[i]), c.runs[i].first);
      EXPECT_EQ(run_kind(runs->runs[i]), c.runs[i].second);
    }
    // Every column finds the run that holds it.
    for (int x = 0; x < w; ++x) {
      const std::uint32_t i = image_runs_find(*runs, 0, x);
      EXPECT_LE(run_start(runs->runs[i]), x);
      EXPECT_GT(run_end(*runs, 0, i), x);
    }
    image_runs_destroy(runs);
  }
}

TEST(ImageRuns, RowsAreKeptApartAndBadSizesRefused) {
  // Two rows of three, rows 16 bytes apart (a padded pitch).
  const std::uint32_t pixels[8] = {0xff000000u, 0xff000000u, 0, 0xdeadbeef,
                                   0x80000000u, 0,           0, 0xdeadbeef};
  ImageRuns* runs = image_runs_build(pixels, 16, 3, 2);
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(runs->row_first[0], 0u);
  EXPECT_EQ(runs->row_first[1], 2u);
  EXPECT_EQ(runs->row_first[2], 4u);
  EXPECT_EQ(run_kind(runs->runs[image_runs_find(*runs, 1, 0)]), RUN_BLEND);
  EXPECT_EQ(run_kind(runs->runs[image_runs_find(*runs, 1, 2)]), RUN_CLEAR);
  EXPECT_EQ(run_end(*runs, 1, image_runs_find(*runs, 1, 2)), 3);
  image_runs_destroy(runs);
  EXPECT_EQ(image_runs_build(pixels, 16, 0, 2), nullptr);
  EXPECT_EQ(image_runs_build(pixels, 16, 3, 0), nullptr);
  EXPECT_EQ(image_runs_build(nullptr, 16, 3, 2), nullptr);
  image_runs_destroy(nullptr);
}

}  // namespace
