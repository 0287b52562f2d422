// The per-address limit on sent runs: a bucket that holds up to `per_minute` runs and
// fills at that rate; a limiter with a longer period_ms (published stages: an hour)
// counts per_minute in that period instead. Pure arithmetic over the times it is given,
// so tests drive it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct RateLimiter {
  std::int64_t per_minute = 0;  // 0: no limit
  // Credit in 1/period_ms ths of a run: one millisecond adds per_minute of them, exactly.
  struct Bucket {
    std::int64_t credit;
    std::int64_t last_ms;
  };
  std::unordered_map<std::string, Bucket> buckets;
  std::int64_t period_ms = 60000;
};

// Takes one run from address's bucket at now_ms. Returns 0 when it may go ahead, else
// the whole seconds (rounded up) until it may.
std::int64_t rate_limit_take(RateLimiter* limiter, const std::string& address, std::int64_t now_ms);
// The whole seconds (rounded up) until a bucket of per_minute runs that holds credit
// (below one run) holds one run.
std::int64_t rate_limit_wait_s(std::int64_t per_minute, std::int64_t credit);
