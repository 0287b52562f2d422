// Client addresses as the server counts them: a peer given by the socket, a forwarded
// address believed only from a trusted proxy, and the key a client is counted under (an
// IPv4 address, or an IPv6 address's /64, which one subscriber usually holds whole).
// Pure functions over text, so tests drive them with tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An address in IPv6 form: an IPv4 address is held as ::ffff:a.b.c.d.
struct NetAddress {
  std::array<std::uint8_t, 16> bytes;
};

// An address and how many of its leading bits a match needs (0 to 128, in IPv6 form).
struct NetRange {
  NetAddress base;
  int prefix_bits;
};

// A numeric IPv4 or IPv6 address, surrounding spaces ignored. False for anything else.
[[nodiscard]] bool net_parse_address(const std::string& text, NetAddress* out);

// "ADDR" or "ADDR/BITS" (BITS up to 32 for IPv4, 128 for IPv6); bits past the prefix
// must be zero, so a range says what it means. False for anything else.
[[nodiscard]] bool net_parse_range(const std::string& text, NetRange* out);

bool net_range_contains(const NetRange& range, const NetAddress& address);

// The key a client is counted under: "a.b.c.d" for IPv4 (an IPv4-mapped IPv6 address
// too), "x:x:x:x::/64" for IPv6.
std::string net_client_key(const NetAddress& address);

// The client behind a peer: from a peer in `trusted`, the last hop of the last
// X-Forwarded-For value (what the proxy itself added), when that is an address;
// otherwise the peer. `forwarded` is "" when the request had no such header.
std::string net_client_address(const std::string& peer, const std::string& forwarded,
                               const std::vector<NetRange>& trusted);

bool net_is_trusted(const std::string& peer, const std::vector<NetRange>& trusted);
