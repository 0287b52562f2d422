// The input script reader (the simulator's input, the game's --replay): any bytes either
// parse to steps whose masks and total stay inside the limits, or give an error naming a
// line.
#include "fuzz_support.h"
#include "input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputScript script;
  ScriptError error;
  if (!input_script_parse(reinterpret_cast<const char*>(data), size, &script, &error)) {
    FUZZ_CHECK(error.line >= 1 && !error.message.empty());
    return 0;
  }
  std::int64_t total = 0;
  for (const ScriptStep& step : script.steps) {
    FUZZ_CHECK(step.count >= 0 && (step.mask & ~SCRIPT_MASK_BITS) == 0);
    total += step.count;
  }
  FUZZ_CHECK(total == script.total_ticks && total <= SCRIPT_MAX_TICKS);

  // The first ticks of the walk give the masks of the steps in order.
  ScriptCursor cursor;
  std::uint32_t mask = 0;
  for (int tick = 0; tick < 4096 && input_script_next(script, &cursor, &mask); ++tick) {
    FUZZ_CHECK((mask & ~SCRIPT_MASK_BITS) == 0);
  }
  return 0;
}
