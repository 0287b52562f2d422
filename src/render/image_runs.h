// Per-row runs of a picture with an alpha channel: where it is fully transparent, fully
// opaque or partly transparent (and then whether of one value throughout). Built once
// when a picture is loaded, so the blit skips the transparent runs, takes the cheaper
// solid blend for the opaque ones and does the full blend only for the rest. Pure; no
// SDL.
#pragma once

#include <cstdint>

// RUN_EVEN: partly transparent pixels all of one value (a shadow), blended from one word.
enum RunKind : std::uint32_t { RUN_CLEAR = 0, RUN_SOLID = 1, RUN_BLEND = 2, RUN_EVEN = 3 };

// Columns per entry of the index that finds a run without walking the whole row.
constexpr std::int32_t RUN_INDEX_STEP = 32;

struct ImageRuns {
  std::int32_t width;
  std::int32_t height;
  std::uint32_t* row_first;  // height + 1 entries: index in runs of each row's first run
  std::uint32_t* runs;       // start column << 2 | kind; a run ends where the next begins
  std::int32_t index_width;  // entries per row of index: width / RUN_INDEX_STEP, rounded up
  std::uint32_t* index;      // per row, the run holding column 0, 32, 64, ...
};

constexpr std::int32_t IMAGE_RUNS_MAX_WIDTH = 1 << 29;

// Reads 32-bit words whose top byte is alpha (the sheet's layout on a little-endian
// machine), rows pitch bytes apart. Returns none for an empty or too wide picture or
// when memory runs out.
ImageRuns* image_runs_build(const void* pixels, std::int32_t pitch, std::int32_t width,
                            std::int32_t height);
void image_runs_destroy(ImageRuns* runs);  // accepts none

inline RunKind run_kind(std::uint32_t run) { return static_cast<RunKind>(run & 3u); }
inline std::int32_t run_start(std::uint32_t run) { return static_cast<std::int32_t>(run >> 2); }

// Index of the run of row y that holds column x (0 <= x < width, 0 <= y < height).
inline std::uint32_t image_runs_find(const ImageRuns& runs, std::int32_t y, std::int32_t x) {
  // From the run holding the column a little to the left, a few steps forward.
  std::uint32_t i =
      runs.index[static_cast<std::int64_t>(y) * runs.index_width + x / RUN_INDEX_STEP];
  const std::uint32_t last = runs.row_first[y + 1] - 1;
  while (i < last && run_start(runs.runs[i + 1]) <= x) ++i;
  return i;
}

// Where run i of row y ends (exclusive).
inline std::int32_t run_end(const ImageRuns& runs, std::int32_t y, std::uint32_t i) {
  return i + 1 < runs.row_first[y + 1] ? run_start(runs.runs[i + 1]) : runs.width;
}
