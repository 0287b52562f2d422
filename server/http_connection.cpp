#include "http_connection.h"

#include "head_meter.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

thread_local ConnectionState* current_state = nullptr;

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;  // truncating division
}

// Waits until sock is ready for events, for at most pause_ms and never past deadline_ms.
// False on a timeout (deadline_hit says whether the deadline ended it) or an error.
bool wait_ready(int sock, short events, std::int64_t pause_ms, std::int64_t deadline_ms, bool* deadline_hit) {
  const std::int64_t left = deadline_ms - now_ms();
  if (left <= 0) {
    *deadline_hit = true;
    return false;
  }
  pollfd pfd{sock, events, 0};
  int r;
  do {
    r = poll(&pfd, 1, static_cast<int>(std::min(pause_ms, left)));
  } while (r < 0 && errno == EINTR);
  if (r == 0 && now_ms() >= deadline_ms) *deadline_hit = true;
  return r > 0;
}

bool peer_text(int sock, bool local, std::string* ip, int* port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  if ((local ? getsockname(sock, sa, &len) : getpeername(sock, sa, &len)) != 0) return false;
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> serv{};
  if (getnameinfo(sa, len, host.data(), host.size(), serv.data(), serv.size(),
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  *ip = host.data();
  *port = std::atoi(serv.data());
  return true;
}

// The bytes a client must take within one --request-timeout-ms for a long answer to go on.
constexpr std::size_t ANSWER_PROGRESS_BYTES = 16 * 1024;

// One connection's bytes: reads through a small buffer, each byte of a request's head
// counted before the parser sees it; every wait bounded by the pause and the deadline.
class ClientStream : public httplib::Stream {
 public:
  ClientStream(int sock, const ConnectionLimits& limits, ConnectionState* state)
      : sock_(sock), limits_(limits), state_(state) {}

  // Call as a request's first byte is there.
  void begin_request() {
    state_->head_too_large = false;
    state_->timed_out = false;
    state_->close = false;
    state_->answer_cut = false;
    head_meter_start(&meter_, limits_.max_header_bytes, limits_.max_header_lines);
    read_deadline_ms_ = now_ms() + limits_.request_timeout_ms;
    writing_ = false;
  }

  bool has_buffered() const { return start_ < end_; }

  bool is_readable() const override {
    if (has_buffered()) return true;
    bool hit = false;
    return wait_ready(sock_, POLLIN, limits_.read_timeout_ms, read_deadline_ms_, &hit);
  }

  bool is_writable() const override {
    bool hit = false;
    return wait_ready(sock_, POLLOUT, limits_.write_timeout_ms, write_deadline_ms_, &hit);
  }

  ssize_t read(char* ptr, size_t size) override {
    writing_ = false;
    if (state_->head_too_large || state_->timed_out) return -1;
    if (!has_buffered()) {
      bool hit = false;
      if (!wait_ready(sock_, POLLIN, limits_.read_timeout_ms, read_deadline_ms_, &hit)) {
        state_->timed_out = hit;
        return -1;
      }
      ssize_t n;
      do {
        n = recv(sock_, buffer_.data(), buffer_.size(), 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      start_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, end_ - start_);
    if (!meter_.done) {
      std::size_t taken = 0;
      while (taken < n && head_meter_feed(&meter_, buffer_[start_ + taken])) ++taken;
      if (taken == 0) {
        state_->head_too_large = true;
        return -1;
      }
      n = taken;
    }
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + n), ptr);
    start_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    // Each answer (and a 100 Continue) gets its own deadline from its first byte: the
    // time the server spent on the request is not the client's. A large answer that keeps
    // moving earns the deadline again for every ANSWER_PROGRESS_BYTES the client takes, so
    // a slow phone gets a whole file while a client that stops reading is let go.
    if (!writing_) {
      writing_ = true;
      write_deadline_ms_ = now_ms() + limits_.request_timeout_ms;
      written_since_deadline_ = 0;
    }
    bool hit = false;
    if (!wait_ready(sock_, POLLOUT, limits_.write_timeout_ms, write_deadline_ms_, &hit)) {
      state_->answer_cut = true;
      return -1;
    }
    ssize_t n;
    do {
      n = send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      state_->answer_cut = true;
      return n;
    }
    written_since_deadline_ += static_cast<std::size_t>(n);
    if (written_since_deadline_ >= ANSWER_PROGRESS_BYTES) {
      written_since_deadline_ = 0;
      write_deadline_ms_ = now_ms() + limits_.request_timeout_ms;
    }
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    peer_text(sock_, false, &ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    peer_text(sock_, true, &ip, &port);
  }
  socket_t socket() const override { return sock_; }

 private:
  const int sock_;
  const ConnectionLimits& limits_;
  ConnectionState* const state_;
  HeadMeter meter_{};
  std::array<char, 4096> buffer_{};
  std::size_t start_ = 0, end_ = 0;
  std::int64_t read_deadline_ms_ = 0, write_deadline_ms_ = 0;
  std::size_t written_since_deadline_ = 0;
  bool writing_ = false;
};

// After an answer sent before its request's body was read: the client may still be
// sending it, and closing on unread bytes resets the connection, which can lose the
// answer on the client's side. Takes what comes for a bounded time, then closes.
constexpr std::int64_t LINGER_MS = 2000;
constexpr std::int64_t LINGER_PAUSE_MS = 500;

void linger_and_close(int sock) {
  shutdown(sock, SHUT_WR);
  const std::int64_t deadline = now_ms() + LINGER_MS;
  std::array<char, 16384> sink;
  for (;;) {
    bool hit = false;
    if (!wait_ready(sock, POLLIN, LINGER_PAUSE_MS, deadline, &hit)) break;
    if (recv(sock, sink.data(), sink.size(), 0) <= 0) break;
  }
}

// A whole answer of its own, for the refusals made outside the HTTP library's parser.
void send_refusal(int sock, const char* status, const char* error) {
  const std::string body = std::string("{\"error\":\"") + error + "\"}";
  const std::string text =
      std::string("HTTP/1.1 ") + status +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  (void)!send(sock, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

const char* const HEAD_TOO_LARGE = "the request's headers are larger than the server takes";

ConnectionState* connection_current() { return current_state; }

bool GuardedServer::take_slot(const std::string& key) {
  std::lock_guard<std::mutex> lock(slots_mutex_);
  std::int64_t& held = slots_[key];
  if (held >= limits_.per_address) return false;
  ++held;
  return true;
}

void GuardedServer::give_slot(const std::string& key) {
  std::lock_guard<std::mutex> lock(slots_mutex_);
  auto it = slots_.find(key);
  if (it != slots_.end() && --it->second <= 0) slots_.erase(it);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  std::string peer;
  int peer_port = 0;
  peer_text(sock, false, &peer, &peer_port);
  NetAddress address{};
  const std::string key = net_parse_address(peer, &address) ? net_client_key(address) : peer;
  // A trusted proxy carries many players' connections: it is not held to one address's share.
  const bool counted = !net_is_trusted(peer, trusted_);
  if (counted && !take_slot(key)) {
    send_refusal(sock, "429 Too Many Requests\r\nRetry-After: 5", "too many connections from this address");
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return false;
  }
  ConnectionState state;
  state.peer = peer;
  current_state = &state;
  ClientStream strm(sock, limits_, &state);
  bool ok = true;
  for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
    // Between requests: wait for the next one, looking now and then whether the server stops.
    const std::int64_t idle_deadline = now_ms() + limits_.keep_alive_ms;
    bool ready = strm.has_buffered();
    while (!ready && svr_sock_ != INVALID_SOCKET) {
      bool hit = false;
      ready = wait_ready(sock, POLLIN, 100, idle_deadline, &hit);
      if (hit) break;
    }
    if (!ready || svr_sock_ == INVALID_SOCKET) break;
    strm.begin_request();
    bool closed = false;
    ok = process_request(strm, left == 1, closed, [this](httplib::Request& req) {
      const std::size_t hops = req.get_header_value_count("X-Forwarded-For");
      const std::string forwarded = hops > 0 ? req.get_header_value("X-Forwarded-For", hops - 1) : "";
      req.remote_addr = net_client_address(req.remote_addr, forwarded, trusted_);
    });
    // A request line past the cap ends before the parser can answer: the answer is sent here.
    if (!ok && state.head_too_large)
      send_refusal(sock, "431 Request Header Fields Too Large", HEAD_TOO_LARGE);
    if (!ok || closed || state.close || state.head_too_large || state.timed_out) break;
  }
  if (state.close || state.head_too_large) linger_and_close(sock);
  current_state = nullptr;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  if (counted) give_slot(key);
  return ok;
}
