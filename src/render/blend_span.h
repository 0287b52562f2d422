// The arithmetic of SDL 1.2's per-pixel alpha blend of a picture whose bytes are red,
// green, blue, alpha onto the 32-bit XRGB screen, over one horizontal run of pixels.
// The library blends each channel as (((s - d) * a + 255) >> 8) + d in unsigned 32-bit
// arithmetic: a channel darker than the screen's wraps around, and for blue that wrap
// leaves a 1 in the screen pixel's unused top byte. These give the same words.
// Pure; no SDL. The SSE2 forms exist on x86-64 (where SSE2 is always there) and are
// tested against the scalar ones; elsewhere only the scalar forms are built.
#pragma once

#include <cstdint>

// Blends n source words (alpha in the top byte, red in the low byte) onto n screen
// words. A source pixel with alpha 0 leaves its screen word untouched, top byte too.
void blend_span_scalar(const std::uint32_t* src, std::uint32_t* dst, int n);

// The same blend for source pixels that all have alpha 255. Not a plain copy: where a
// channel of the screen is brighter than the source's, the blend gives the source's
// value plus one, and the blue wrap may set the top byte.
void solid_span_scalar(const std::uint32_t* src, std::uint32_t* dst, int n);

// The blend of one source word over n screen words: a run of equal pixels.
void even_span_scalar(std::uint32_t src, std::uint32_t* dst, int n);

#if defined(__SSE2__)
#define ZELQ_BLEND_SSE2 1
void blend_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n);
void solid_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n);
// blend_span_sse2 for source pixels whose alpha is known to be neither 0 nor 255 (a run
// table's partial runs); other pixels come out wrong.
void partial_span_sse2(const std::uint32_t* src, std::uint32_t* dst, int n);
// even_span_scalar for a source alpha of 1..254 only (an even run's).
void even_span_sse2(std::uint32_t src, std::uint32_t* dst, int n);
#endif

// The fastest forms this build has. partial_span is for runs of partly transparent
// pixels only (alpha 1..254).
#if defined(ZELQ_BLEND_SSE2)
inline void blend_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  blend_span_sse2(src, dst, n);
}
inline void partial_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  partial_span_sse2(src, dst, n);
}
inline void even_span(std::uint32_t src, std::uint32_t* dst, int n) { even_span_sse2(src, dst, n); }
inline void solid_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  solid_span_sse2(src, dst, n);
}
#else
inline void blend_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  blend_span_scalar(src, dst, n);
}
inline void partial_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  blend_span_scalar(src, dst, n);
}
inline void even_span(std::uint32_t src, std::uint32_t* dst, int n) {
  even_span_scalar(src, dst, n);
}
inline void solid_span(const std::uint32_t* src, std::uint32_t* dst, int n) {
  solid_span_scalar(src, dst, n);
}
#endif
