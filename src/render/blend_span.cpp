#include "render/blend_span.h"

#if defined(ZELQ_BLEND_SSE2)
#include <emmintrin.h>
#endif

namespace {

// One channel as the library blends it, in unsigned 32-bit arithmetic.
inline std::uint32_t blend(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
  return (((s - d) * a + 255) >> 8) + d;
}

inline std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  const std::uint32_t r = blend(s & 0xff, (d >> 16) & 0xff, a);
  const std::uint32_t g = blend((s >> 8) & 0xff, (d >> 8) & 0xff, a);
  const std::uint32_t b = blend((s >> 16) & 0xff, d & 0xff, a);
  return (r << 16) | (g << 8) | b;  // r and g lose their wrap; b keeps it in bit 24
}

// With alpha 255 a channel comes out as the source's, or one more where the screen's is
// brighter; blue's wrap shows when the screen's is brighter by 2 or more.
inline std::uint32_t solid_pixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t sr = s & 0xff, sg = (s >> 8) & 0xff, sb = (s >> 16) & 0xff;
  const std::uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff;
  const std::uint32_t r = sr + (sr < dr ? 1u : 0u);
  const std::uint32_t g = sg + (sg < dg ? 1u : 0u);
  const std::uint32_t b = sb + (sb < db ? 1u : 0u);
  const std::uint32_t wrap = db >= sb + 2 ? 1u : 0u;
  return (wrap << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

void blend_span_scalar(const std::uint32_t* src, std::uint32_t* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = blend_pixel(src[i], dst[i]);
}

void even_span_scalar(std::uint32_t src, std::uint32_t* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = blend_pixel(src, dst[i]);
}

void solid_span_scalar(const std::uint32_t* src, std::uint32_t* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = solid_pixel(src[i], dst[i]);
}

#if defined(ZELQ_BLEND_SSE2)

namespace {

// Source words into the screen's byte order: blue, green, red, alpha.
inline __m128i swap_red_blue(__m128i s) {
  const __m128i low = _mm_set1_epi32(0xff);
  const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
  return _mm_or_si128(_mm_and_si128(s, green_alpha),
                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(s, 16), low),
                                   _mm_slli_epi32(_mm_and_si128(s, low), 16)));
}

// Two pixels as eight 16-bit lanes (blue, green, red, alpha each). The blend splits on
// the sign of s - d: d + ((s - d) * a + 255) / 256 where the source is brighter, and
// d - ((d - s) * a) / 256 (floor) where it is darker, which is what the wrapped
// unsigned arithmetic comes to. Every product fits 16 bits (255 * 255). The amount
// taken off goes to *taken: blue wrapped exactly where it took something off.
inline __m128i blend_two(__m128i s16, __m128i d16, __m128i* taken) {
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
  const __m128i pos =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_subs_epu16(s16, d16), a), c255), 8);
  const __m128i neg = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(d16, s16), a), 8);
  *taken = neg;
  return _mm_sub_epi16(_mm_add_epi16(d16, pos), neg);
}

}  // namespace

namespace {

// Four screen pixels blended with four source pixels (screen byte order in sw); where
// may_be_clear is false every source alpha is known to be 1..254 and the test for alpha
// 0 is left out.
inline __m128i blend_four(__m128i sw, __m128i d, bool may_be_clear) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i low = _mm_set1_epi32(0xff);
  const __m128i rgb = _mm_set1_epi32(0x00ffffff);
  const __m128i wrap_bit = _mm_set1_epi32(0x01000000);
  __m128i taken_lo, taken_hi;
  const __m128i lo = blend_two(_mm_unpacklo_epi8(sw, zero), _mm_unpacklo_epi8(d, zero), &taken_lo);
  const __m128i hi = blend_two(_mm_unpackhi_epi8(sw, zero), _mm_unpackhi_epi8(d, zero), &taken_hi);
  // Blue's amount taken off sits in the low byte of each pixel: nonzero sets the top byte.
  const __m128i taken_blue = _mm_and_si128(_mm_packus_epi16(taken_lo, taken_hi), low);
  const __m128i wrap = _mm_andnot_si128(_mm_cmpeq_epi32(taken_blue, zero), wrap_bit);
  const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), wrap);
  if (!may_be_clear) return out;
  const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(sw, alpha), zero);  // alpha 0
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
}

inline void blend_sse2(const std::uint32_t* src, std::uint32_t* dst, int n, bool may_be_clear) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Four transparent pixels (a turned sprite's corners) leave the screen as it is.
    if (may_be_clear && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(raw, alpha),
                                                          _mm_setzero_si128())) == 0xffff) {
      continue;
    }
    const __m128i s = swap_red_blue(raw);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend_four(s, d, may_be_clear));
  }
  for (; i < n; ++i) dst[i] = blend_pixel(src[i], dst[i]);
}

}  // namespace

void blend_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n) {
  blend_sse2(src, dst, n, true);
}

void partial_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n) {
  blend_sse2(src, dst, n, false);
}

void even_span_sse2(std::uint32_t src, std::uint32_t* dst, int n) {
  const __m128i s = swap_red_blue(_mm_set1_epi32(static_cast<int>(src)));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend_four(s, d, false));
  }
  for (; i < n; ++i) dst[i] = blend_pixel(src, dst[i]);
}

void solid_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i low = _mm_set1_epi32(0xff);
  const __m128i two_less = _mm_set1_epi32(254);
  const __m128i rgb = _mm_set1_epi32(0x00ffffff);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = swap_red_blue(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i not_darker = _mm_cmpeq_epi8(_mm_max_epu8(s, d), s);  // 0xff where s >= d
    const __m128i value = _mm_add_epi8(_mm_add_epi8(s, one), not_darker);
    // (d - s) of blue, 0 where the source is brighter; 2 or more sets the top byte.
    const __m128i blue_gap = _mm_and_si128(_mm_subs_epu8(d, s), low);
    const __m128i wrap = _mm_slli_epi32(_mm_srli_epi32(_mm_add_epi32(blue_gap, two_less), 8), 24);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_and_si128(value, rgb), wrap));
  }
  for (; i < n; ++i) dst[i] = solid_pixel(src[i], dst[i]);
}

#endif
