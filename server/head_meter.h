// The size of a request's head (its request line and header lines, up to the blank line),
// counted byte by byte as the bytes are handed to the HTTP parser, so a flood of headers
// is cut off at the cap instead of being read into memory first. Pure bookkeeping.
#pragma once

#include <cstdint>

struct HeadMeter {
  std::int64_t max_bytes = 0;  // the request line, the headers and their line ends
  std::int64_t max_lines = 0;  // header lines, the request line not counted
  std::int64_t bytes = 0;
  std::int64_t lines = 0;     // lines ended so far, the request line included
  bool line_started = false;  // the current line holds more than a line end
  bool done = false;          // the blank line was seen: what follows is the body
  bool over = false;          // a byte past the cap was refused
};

// Starts counting a new request's head.
void head_meter_start(HeadMeter* m, std::int64_t max_bytes, std::int64_t max_lines);

// Counts one byte. False, and `over` set, when it would take the head past either cap;
// the byte then does not count. Once the head is done, every byte passes.
bool head_meter_feed(HeadMeter* m, char c);
