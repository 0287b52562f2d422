// The server's command line: where it listens, which store it uses, which page it
// serves, and every limit against bad clients. Parsing is pure, so tests drive it directly.
#pragma once

#include "net_address.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_verify.h"

// Every limit the server enforces, each a named option with its default in SERVER_LIMITS.
struct ServerLimits {
  std::int64_t max_body_bytes;    // a larger POST body is answered 413
  std::int64_t max_ticks;         // a longer run is answered 422 (2 hours of ticks)
  std::int64_t cpu_seconds;       // CPU time one verification may take
  std::int64_t verify_jobs;       // verifications at once; 0: one per core
  std::int64_t verify_queue;      // verifications waiting; more are answered 503
  std::int64_t posts_per_minute;  // per address; more are answered 429; 0: no limit
  std::int64_t read_timeout_ms;   // longest wait for the next bytes of a request
  std::int64_t write_timeout_ms;  // longest wait for a client to take the answer
  std::int64_t max_connections;   // connections served at once; more wait their turn
  std::int64_t cache_ms;          // how long a ranking answer is kept (old: up to twice)
  std::int64_t max_header_bytes;  // a request's line and headers; more are answered 431
  std::int64_t max_header_lines;  // header lines in a request; more are answered 431
  std::int64_t request_timeout_ms;  // a whole request to arrive, and again its answer to leave
  std::int64_t connections_per_address;  // more from one client are refused at once
  std::int64_t worker_runs;       // runs one replay process checks before a fresh one replaces it
  std::int64_t stages_per_hour;   // stages one address, and one name, may publish an hour; 0: no limit
};

struct LimitOption {
  const char* name;  // the option without its leading "--"
  std::int64_t ServerLimits::*field;
  std::int64_t fallback;
  std::int64_t min, max;
  const char* help;
};

// 2 hours of play at the game's 62.5 ticks a second (16 ms a tick): 7200 * 1000 / 16.
constexpr std::int64_t SERVER_TWO_HOURS_OF_TICKS = RUN_VERIFY_MAX_TICKS;

inline constexpr LimitOption SERVER_LIMITS[] = {
    {"max-body-bytes", &ServerLimits::max_body_bytes, 1 << 20, 1, 64 << 20,
     "largest recording accepted, in bytes (413 beyond)"},
    {"max-ticks", &ServerLimits::max_ticks, SERVER_TWO_HOURS_OF_TICKS, 1, 2147483647,
     "longest run accepted, in ticks (422 beyond)"},
    {"cpu-seconds", &ServerLimits::cpu_seconds, 10, 1, 3600,
     "CPU time one verification may use (422 beyond)"},
    {"verify-jobs", &ServerLimits::verify_jobs, 0, 0, 256,
     "verifications at once, 0 for one per core"},
    {"verify-queue", &ServerLimits::verify_queue, 16, 0, 100000,
     "verifications that may wait for a free job (503 beyond)"},
    {"posts-per-minute", &ServerLimits::posts_per_minute, 30, 0, 1000000,
     "runs one address may send a minute, 0 for no limit (429 beyond)"},
    {"read-timeout-ms", &ServerLimits::read_timeout_ms, 5000, 1, 600000,
     "longest wait for the next bytes of a request"},
    {"write-timeout-ms", &ServerLimits::write_timeout_ms, 5000, 1, 600000,
     "longest wait for a client to take the answer"},
    {"max-connections", &ServerLimits::max_connections, 64, 1, 10000,
     "connections served at once; more wait until one ends"},
    {"cache-ms", &ServerLimits::cache_ms, 1000, 0, 3600000,
     "how long a ranking answer is kept, sent for up to twice that while it is read again (a run sent "
     "here drops it at once)"},
    {"max-header-bytes", &ServerLimits::max_header_bytes, 16384, 1024, 1 << 20,
     "largest request line and headers, in bytes (431 beyond)"},
    {"max-header-lines", &ServerLimits::max_header_lines, 100, 1, 10000,
     "most header lines in a request (431 beyond)"},
    {"request-timeout-ms", &ServerLimits::request_timeout_ms, 10000, 1, 3600000,
     "longest a client may take to send a whole request, and again to take its answer"},
    {"connections-per-address", &ServerLimits::connections_per_address, 8, 1, 10000,
     "connections one address may hold at once (an IPv6 address counts by its /64); "
     "more are closed at once"},
    {"worker-runs", &ServerLimits::worker_runs, 1000, 1, 1000000,
     "runs one replay process checks before a fresh one takes its place"},
    {"stages-per-hour", &ServerLimits::stages_per_hour, 10, 0, 1000000,
     "stages one address, and one name, may publish an hour, 0 for no limit (429 beyond)"},
};

ServerLimits server_limits_default();

enum ServerCommand { SERVER_SERVE, SERVER_HELP, SERVER_ADMIN_LIST, SERVER_ADMIN_REMOVE, SERVER_ADMIN_RENAME };

struct ServerOptions {
  ServerCommand command = SERVER_SERVE;
  std::string host = "127.0.0.1";
  int port = 8080;                // 0: any free port
  std::string db;                 // "" : the default SQLite file
  std::string site;               // "" : the page installed with the server, when there is one
  bool no_site = false;           // --no-site: no page served, not even the installed one
  std::string data_dir;           // "" : the installed game data
  std::vector<std::string> allow_origins;  // empty: the server's own origin only
  std::string public_origin;      // "" : the server's own origin is the Host it was reached by
  std::vector<NetRange> trusted_proxies;  // peers whose X-Forwarded-For names the client
  ServerLimits limits = server_limits_default();
  std::int64_t admin_id = 0;      // remove, rename
  std::string admin_name;         // rename
};

// Reads argv[1..argc-1]. Returns false with one line in error for a bad command line.
[[nodiscard]] bool server_options_parse(int argc, const char* const* argv, ServerOptions* out,
                                        std::string* error);

// "ADDR:PORT" (an IPv6 address in brackets). Returns false for anything else.
[[nodiscard]] bool server_parse_listen(const std::string& text, std::string* host, int* port);

// The text of --help, with every limit and its default from SERVER_LIMITS.
std::string server_usage();

// The default SQLite file: $XDG_DATA_HOME/zelq-block-server/world.db (by default under
// ~/.local/share); "" when neither variable gives an absolute folder.
std::string server_default_db(const char* xdg_data_home, const char* home);
