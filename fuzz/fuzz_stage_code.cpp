// The stage code reader: any bytes are a layout or a refusal; an accepted code's
// shortest form and its layout text both read back as the same layout.
#include "fuzz_support.h"
#include "stage/layout_text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StageLayout layout;
  std::string error;
  if (!layout_parse_code(reinterpret_cast<const char*>(data), size, &layout, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(size <= LAYOUT_CODE_MAX);
  for (const auto& column : layout.cells) {
    for (const std::int8_t kind : column) FUZZ_CHECK(kind >= 0 && kind <= LAYOUT_KIND_MAX);
  }
  const std::string code = layout_format_code(layout);
  FUZZ_CHECK(code.size() <= size || code == "0");
  StageLayout again;
  FUZZ_CHECK(layout_parse_code(code.data(), code.size(), &again, &error));
  FUZZ_CHECK(again.cells == layout.cells);
  const std::string text = layout_format_text(layout);
  FUZZ_CHECK(layout_text_is_standard(text.data(), text.size()));
  FUZZ_CHECK(layout_parse_text(text.data(), text.size()).cells == layout.cells);
  return 0;
}
