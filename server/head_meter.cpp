#include "head_meter.h"

void head_meter_start(HeadMeter* m, std::int64_t max_bytes, std::int64_t max_lines) {
  *m = HeadMeter{};
  m->max_bytes = max_bytes;
  m->max_lines = max_lines;
}

bool head_meter_feed(HeadMeter* m, char c) {
  if (m->done) return true;
  if (m->over) return false;
  const bool line_end = c == '\n' || c == '\r';
  // A header line past the last one allowed is refused at its first byte.
  if (m->bytes >= m->max_bytes || (!line_end && !m->line_started && m->lines > m->max_lines)) {
    m->over = true;
    return false;
  }
  ++m->bytes;
  if (c == '\n') {
    if (!m->line_started && m->lines > 0) {
      m->done = true;
    } else {
      ++m->lines;
    }
    m->line_started = false;
  } else if (c != '\r') {
    m->line_started = true;
  }
  return true;
}
