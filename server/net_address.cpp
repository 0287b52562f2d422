/*
 * Turns address text into one 16-byte form, so that IPv4 and IPv6 share the same range matching,
 * and decides which address a request counts under. Ranges are parsed into that form first; a peer
 * is then matched against them, and only a match lets the forwarded header replace it. The client
 * key is made from the parsed bytes, so different spellings of an address give one key.
 */
#include "net_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>

namespace {

constexpr std::array<std::uint8_t, 12> V4_MAPPED_PREFIX{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Also true for an address written in the IPv4-mapped IPv6 form, as both give the same bytes.
bool is_v4(const NetAddress& a) {
  for (std::size_t i = 0; i < V4_MAPPED_PREFIX.size(); ++i) {
    if (a.bytes[i] != V4_MAPPED_PREFIX[i]) return false;
  }
  return true;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool net_parse_address(const std::string& text, NetAddress* out) {
  const std::string t = trimmed(text);
  NetAddress a{};
  in_addr v4{};
  if (inet_pton(AF_INET, t.c_str(), &v4) == 1) {
    for (std::size_t i = 0; i < V4_MAPPED_PREFIX.size(); ++i) a.bytes[i] = V4_MAPPED_PREFIX[i];
    const auto* b = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);  // network order
    for (int i = 0; i < 4; ++i) a.bytes[12 + i] = b[i];
  } else if (inet_pton(AF_INET6, t.c_str(), a.bytes.data()) != 1) {
    return false;
  }
  *out = a;
  return true;
}

bool net_parse_range(const std::string& text, NetRange* out) {
  const std::size_t slash = text.find('/');
  NetRange r{};
  if (!net_parse_address(text.substr(0, slash), &r.base)) return false;
  // A range written with a colon counts its bits out of 128 even when it is IPv4-mapped; only the
  // dotted form counts out of 32.
  const int width = is_v4(r.base) && text.find(':') == std::string::npos ? 32 : 128;
  int bits = width;
  if (slash != std::string::npos) {
    const std::string b = text.substr(slash + 1);
    const char* end = b.data() + b.size();
    const auto [ptr, ec] = std::from_chars(b.data(), end, bits);
    // ptr != end refuses trailing characters such as "8x", and the sign check is needed because
    // from_chars accepts a minus.
    if (b.empty() || b.size() > 3 || ec != std::errc() || ptr != end || bits < 0 || bits > width)
      return false;
  }
  // Shifted past the 96 mapped bits: an IPv4 /8 becomes 8 + 96 = 104, while an IPv6 /64 stays 64.
  r.prefix_bits = bits + (128 - width);
  // Bits past the prefix must be zero.
  for (int i = r.prefix_bits; i < 128; ++i) {
    if (r.base.bytes[i / 8] & (0x80 >> (i % 8))) return false;
  }
  *out = r;
  return true;
}

bool net_range_contains(const NetRange& range, const NetAddress& address) {
  // Bits are compared from the highest of byte 0; a prefix of 0 compares none and so matches every
  // address.
  for (int i = 0; i < range.prefix_bits; ++i) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i % 8));
    if ((range.base.bytes[i / 8] & bit) != (address.bytes[i / 8] & bit)) return false;
  }
  return true;
}

std::string net_client_key(const NetAddress& address) {
  char text[64];
  const std::array<std::uint8_t, 16>& b = address.bytes;
  if (is_v4(address)) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
  } else {
    // Only the first 8 bytes are printed, so all addresses in one /64 share a key.
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", (b[0] << 8) | b[1], (b[2] << 8) | b[3],
                  (b[4] << 8) | b[5], (b[6] << 8) | b[7]);
  }
  return text;
}

bool net_is_trusted(const std::string& peer, const std::vector<NetRange>& trusted) {
  NetAddress p{};
  // A peer that is not a numeric address is never trusted.
  if (!net_parse_address(peer, &p)) return false;
  for (const NetRange& r : trusted) {
    if (net_range_contains(r, p)) return true;
  }
  return false;
}

std::string net_client_address(const std::string& peer, const std::string& forwarded,
                               const std::vector<NetRange>& trusted) {
  if (forwarded.empty() || !net_is_trusted(peer, trusted)) return peer;
  // Of "a, b" only b is looked at; what stands before the last comma is ignored.
  const std::size_t comma = forwarded.rfind(',');
  const std::string last = trimmed(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
  NetAddress client{};
  // Returns the hop as it was written, less surrounding blanks, not a normalised form.
  return net_parse_address(last, &client) ? last : peer;
}
