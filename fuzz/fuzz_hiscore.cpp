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

  const std::string written = hiscores_text(table);
  std::FILE* back = open_bytes(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  Hiscores again;
  again.fill(-7);
  hiscores_read(back, again);
  std::fclose(back);
  FUZZ_CHECK(again == table);
  return 0;
}
