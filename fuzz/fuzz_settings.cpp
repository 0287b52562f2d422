// The settings reader: any bytes are read without undefined behaviour, a refused file
// leaves the record as it was, and what the writer makes of an accepted one reads back
// as the same record.
#include "app/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Settings marker{VIEW_UPRIGHT, 7, 1};
  Settings got = marker;
  std::string error;
  const bool good = settings_parse(reinterpret_cast<const char*>(data), size, &got, &error);
  if (!good) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(got.turn == marker.turn && got.scale == marker.scale && got.fullscreen == marker.fullscreen);
    return 0;
  }
  FUZZ_CHECK(got.scale >= 1 && got.scale <= 8);
  FUZZ_CHECK(got.fullscreen == 0 || got.fullscreen == 1);
  const std::string text = settings_format(got);
  Settings again = marker;
  FUZZ_CHECK(settings_parse(text.data(), text.size(), &again, &error));
  FUZZ_CHECK(again.turn == got.turn && again.scale == got.scale && again.fullscreen == got.fullscreen);
  return 0;
}
