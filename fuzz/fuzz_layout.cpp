// The stage layout reader: any bytes give at most 24 columns of 8 cells, every filled
// entry a block of the grid, and no entry beyond block_count filled.
#include "fuzz_support.h"
#include "stage/stage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Stage* stage = new Stage{};
  std::FILE* file = open_bytes(data, size);
  if (file == nullptr) return 0;
  stage_read_layout(stage, file);
  std::fclose(file);

  FUZZ_CHECK(stage->block_count >= 0 && stage->block_count <= 24 * 8);
  FUZZ_CHECK(stage->blocks_left == stage->block_count);
  for (int k = 0; k < MAX_BLOCKS; ++k) {
    const Block& b = stage->blocks[k];
    if (k >= stage->block_count) {
      FUZZ_CHECK(b.active == 0);
      continue;
    }
    FUZZ_CHECK(b.active == 1 && b.kind >= 1 && b.kind <= 9);
    FUZZ_CHECK(b.x >= 40 && b.x <= 408 && (408 - b.x) % 16 == 0);
    FUZZ_CHECK(b.y >= 16 && b.y <= 240 && (b.y - 16) % 32 == 0);
  }
  return 0;
}
