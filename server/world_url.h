// The address of a world ranking server as a player types it for zelq-block-world:
// http or https, a host name or address, an optional port and an optional path that the
// server's /api lies under. Pure, so tests drive it with a table.
#pragma once

#include <string>

struct WorldUrl {
  std::string origin;  // "http://HOST:PORT" (an IPv6 address in brackets), as httplib takes it
  std::string base;    // the path before /api: "" or "/world", never with a trailing slash
};

// Reads text. Returns false with one line in error saying what is wrong with it.
[[nodiscard]] bool world_url_parse(const std::string& text, WorldUrl* out, std::string* error);
