/*
 * Scans a picture row by row and packs neighbouring pixels of the same alpha kind into runs. The
 * build makes two passes with one scan routine: the first only counts, so the run array gets its
 * exact size, and the second stores. The pixels must therefore stay unchanged until the build
 * returns. The result owns three arrays, which go together with it in the destroy call.
 */
#include "render/image_runs.h"

#include <cstring>
#include <new>

namespace {

RunKind kind_of(std::uint32_t pixel) {
  const std::uint32_t a = pixel >> 24;
  return a == 0 ? RUN_CLEAR : a == 255 ? RUN_SOLID : RUN_BLEND;
}

const std::uint32_t* row_at(const void* pixels, std::int32_t pitch, std::int32_t y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels) +
                                                static_cast<std::int64_t>(y) * pitch);
}

// Writes row y's runs to out (when given) and returns how many there are. A partial run
// of one value throughout, two pixels or more, is marked even.
std::uint32_t row_runs(const std::uint32_t* row, std::int32_t width, std::uint32_t* out) {
  std::uint32_t count = 0;
  std::int32_t start = 0;
  while (start < width) {
    const RunKind kind = kind_of(row[start]);
    std::int32_t end = start + 1;
    bool even = true;
    for (; end < width && kind_of(row[end]) == kind; ++end) even = even && row[end] == row[start];
    const RunKind stored = kind == RUN_BLEND && even && end - start >= 2 ? RUN_EVEN : kind;
    // A blend run starting at column 5 is stored as 5 << 2 | 2 = 22.
    if (out != nullptr) out[count] = (static_cast<std::uint32_t>(start) << 2) | stored;
    ++count;
    start = end;
  }
  return count;
}

}  // namespace

ImageRuns* image_runs_build(const void* pixels, std::int32_t pitch, std::int32_t width,
                            std::int32_t height) {
  // The width limit keeps start << 2 within 32 bits.
  if (pixels == nullptr || width <= 0 || height <= 0 || width > IMAGE_RUNS_MAX_WIDTH) {
    return nullptr;
  }
  std::uint64_t total = 0;
  for (std::int32_t y = 0; y < height; ++y)
    total += row_runs(row_at(pixels, pitch, y), width, nullptr);
  // Run numbers are kept in 32 bits in row_first and index.
  if (total > 0xffffffffu) return nullptr;
  const std::int32_t index_width = (width + RUN_INDEX_STEP - 1) / RUN_INDEX_STEP;  // rounds up
  auto* runs = new (std::nothrow) ImageRuns{width, height, nullptr, nullptr, index_width, nullptr};
  if (runs == nullptr) return nullptr;
  runs->row_first = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(height) + 1];
  runs->runs = new (std::nothrow) std::uint32_t[total];
  runs->index = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(height) * index_width];
  // Arrays that failed are null, which delete[] ignores, so a partial build is released whole.
  if (runs->row_first == nullptr || runs->runs == nullptr || runs->index == nullptr) {
    image_runs_destroy(runs);
    return nullptr;
  }
  std::uint32_t at = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    runs->row_first[y] = at;
    const std::uint32_t count = row_runs(row_at(pixels, pitch, y), width, runs->runs + at);
    std::uint32_t i = at;
    // i only moves forward as x grows. With width 70 and runs starting at 0, 10 and 40, columns 0,
    // 32 and 64 get the row's runs 0, 1 and 2.
    for (std::int32_t k = 0; k < index_width; ++k) {
      const std::int32_t x = k * RUN_INDEX_STEP;
      while (i + 1 < at + count && run_start(runs->runs[i + 1]) <= x) ++i;
      runs->index[static_cast<std::size_t>(y) * index_width + k] = i;
    }
    at += count;
  }
  // The closing entry lets the last row find its end through row_first[y + 1], like the others.
  runs->row_first[height] = at;
  return runs;
}

void image_runs_destroy(ImageRuns* runs) {
  if (runs == nullptr) return;
  delete[] runs->row_first;
  delete[] runs->runs;
  delete[] runs->index;
  delete runs;
}
