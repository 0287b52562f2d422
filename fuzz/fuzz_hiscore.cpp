// The hi-score reader: any bytes give five ints without undefined behaviour, and the
// table read back from what the writer makes of it is the same table.
#include "flow/stage_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = open_bytes(data, size);
  if (file == nullptr) return 0;
  Hiscores table;
  table.fill(-7);
  hiscores_read(file, table);
  std::fclose(file);

  char* written = nullptr;
  std::size_t written_size = 0;
  std::FILE* out = open_memstream(&written, &written_size);
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(hiscores_write(out, table) == 1);
  std::fclose(out);

  std::FILE* back = open_bytes(reinterpret_cast<const std::uint8_t*>(written), written_size);
  Hiscores again;
  again.fill(-7);
  hiscores_read(back, again);
  std::fclose(back);
  std::free(written);
  FUZZ_CHECK(again == table);
  return 0;
}
