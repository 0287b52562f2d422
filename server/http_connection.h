// The server's side of each client connection, under the HTTP library's request parser:
// one deadline for each request to arrive and again for its answer to leave (a client
// sending a byte now and then cannot hold a connection past it), a cap on the request's
// head while it is read, a cap on the connections one address holds at once, and the
// client's address taken from X-Forwarded-For only behind a trusted proxy.
#pragma once

#include "net_address.h"

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct ConnectionLimits {
  std::int64_t read_timeout_ms;  // longest pause between bytes
  std::int64_t write_timeout_ms;
  std::int64_t request_timeout_ms;  // a whole request to arrive; an answer to leave
  std::int64_t keep_alive_ms;       // an idle connection between requests
  std::int64_t max_header_bytes;
  std::int64_t max_header_lines;
  std::int64_t per_address;  // connections one client key may hold at once
};

// What became of the request being read on this thread's connection, for the handlers
// (which the HTTP library gives only the request and the answer).
struct ConnectionState {
  std::string peer;             // the socket's peer, for a request refused before its address is known
  bool head_too_large = false;  // the head passed --max-header-bytes or --max-header-lines
  bool timed_out = false;       // the request outlived --request-timeout-ms
  bool close = false;           // the connection ends after this answer (a body left unread)
  bool answer_cut = false;      // the answer could not be sent whole (the client stopped taking it)
};

// The error of a 431 answer.
extern const char* const HEAD_TOO_LARGE;

// The state of the connection this thread is serving; nullptr outside one.
ConnectionState* connection_current();

class GuardedServer : public httplib::Server {
 public:
  GuardedServer(const ConnectionLimits& limits, std::vector<NetRange> trusted_proxies)
      : limits_(limits), trusted_(std::move(trusted_proxies)) {}

 protected:
  bool process_and_close_socket(socket_t sock) override;

 private:
  bool take_slot(const std::string& key);
  void give_slot(const std::string& key);

  const ConnectionLimits limits_;
  const std::vector<NetRange> trusted_;
  std::mutex slots_mutex_;
  std::unordered_map<std::string, std::int64_t> slots_;  // only addresses with connections open
};
