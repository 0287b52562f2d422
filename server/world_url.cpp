/*
 * Turns a typed server address into an origin and a base path, refusing at the first fault it
 * meets. The scheme is cut off first, then the rest is split at its first slash into authority and
 * path, and the authority into host and port. The result is written only after every check has
 * passed, so a refused address leaves it untouched and sets only the error line.
 */
#include "world_url.h"

#include <charconv>
#include <cstring>

namespace {

bool lower_prefix(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Folds only A to Z, whatever the locale, so the prefix itself must be given in lower case.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

bool all_of(const std::string& text, const char* allowed) {
  for (const char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::strchr(allowed, c) == nullptr) return false;
  }
  return true;
}

}  // namespace

bool world_url_parse(const std::string& text, WorldUrl* out, std::string* error) {
  const bool https = lower_prefix(text, "https://");
  if (!https && !lower_prefix(text, "http://")) {
    *error = "the server's URL starts with http:// or https://";
    return false;
  }
  const std::string rest = text.substr(https ? 8 : 7);
  if (rest.find_first_of("?#") != std::string::npos) {
    *error = "the server's URL has no query (?) or fragment (#)";
    return false;
  }
  const std::size_t slash = rest.find('/');
  // With no slash the position is npos, and substr then takes the whole rest as the authority.
  const std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "" : rest.substr(slash);
  if (authority.find('@') != std::string::npos) {
    *error = "the server's URL takes no user name (@)";
    return false;
  }
  std::string host = authority;
  std::string port_text;
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    // The first character after '[' that is neither hex digit nor colon must be the bracket
    // itself: in "[::1]" both searches give 4. Position 1 means empty brackets.
    if (close == std::string::npos || close == 1 ||
        authority.find_first_not_of("0123456789abcdefABCDEF:", 1) != close) {
      *error = "the server's IPv6 address is not [hex digits and colons]";
      return false;
    }
    host = authority.substr(0, close + 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      *error = "the server's URL has text after its IPv6 address";
      return false;
    }
    port_text = after.empty() ? "" : after.substr(1);
    if (!after.empty() && port_text.empty()) port_text = "-";  // "[::1]:" names no port
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string::npos) {
      host = authority.substr(0, colon);
      port_text = authority.substr(colon + 1);
      // A lone "-" makes from_chars fail below; left empty, "host:" would pass with the scheme's
      // default port.
      if (port_text.empty()) port_text = "-";
    }
    if (host.empty() || !all_of(host, ".-")) {
      *error = "the server's host is missing or holds other than letters, digits, '.' and '-'";
      return false;
    }
  }
  int port = https ? 443 : 80;
  if (!port_text.empty()) {
    const char* end = port_text.data() + port_text.size();
    const auto [ptr, ec] = std::from_chars(port_text.data(), end, port);
    // The end check refuses trailing text such as "80x" or "1:2", which from_chars reads only in
    // part.
    if (ec != std::errc() || ptr != end || port < 1 || port > 65535) {
      *error = "the server's port is a number from 1 to 65535";
      return false;
    }
  }
  if (!all_of(path, "/-._~%!$&'()*+,;=:@")) {
    *error = "the server's URL path holds characters a URL may not";
    return false;
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  out->origin = std::string(https ? "https://" : "http://") + host + ":" + std::to_string(port);
  out->base = path;
  return true;
}
