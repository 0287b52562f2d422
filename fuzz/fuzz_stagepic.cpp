// The stage picture list reader: any bytes give ten terminated paths, each without a
// line feed, carriage return or bell character.
#include "flow/stage_table.h"
#include "fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = open_bytes(data, size);
  if (file == nullptr) return 0;
  StagePictures pictures;
  std::memset(&pictures, 'x', sizeof pictures);  // no help from a zeroed buffer
  stage_pictures_read(file, pictures);
  std::fclose(file);

  for (const auto& path : pictures) {
    const std::size_t length = strnlen(path.data(), path.size());
    FUZZ_CHECK(length < STAGEPIC_LINE_BUFFER);
    FUZZ_CHECK(std::strpbrk(path.data(), "\n\r\a") == nullptr);
  }
  return 0;
}
