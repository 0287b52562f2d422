#include "rate_limit.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::int64_t CREDIT_PER_RUN = 60000;  // milliseconds in a minute
// Past this many addresses, the full buckets (addresses quiet for a period) are dropped.
constexpr std::size_t MAX_BUCKETS = 10000;

// The whole seconds (rounded up) until a bucket filling at per_period runs each
// credit_per_run milliseconds, holding credit (below one run), holds one run.
std::int64_t wait_s_of(std::int64_t per_period, std::int64_t credit_per_run, std::int64_t credit) {
  const std::int64_t wait_ms = (credit_per_run - credit + per_period - 1) / per_period;  // rounded up
  return (wait_ms + 999) / 1000;  // rounded up
}

}  // namespace

std::int64_t rate_limit_take(RateLimiter* limiter, const std::string& address, std::int64_t now_ms) {
  if (limiter->per_minute <= 0) return 0;
  const std::int64_t credit_per_run = limiter->period_ms;
  const std::int64_t full = limiter->per_minute * credit_per_run;
  if (limiter->buckets.size() >= MAX_BUCKETS) {
    for (auto it = limiter->buckets.begin(); it != limiter->buckets.end();) {
      const std::int64_t idle = now_ms - it->second.last_ms;
      it = idle >= credit_per_run ? limiter->buckets.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = limiter->buckets.try_emplace(address, RateLimiter::Bucket{full, now_ms});
  RateLimiter::Bucket& b = it->second;
  if (!fresh && now_ms > b.last_ms) {
    const std::int64_t elapsed = now_ms - b.last_ms;
    // A period refills any bucket, so the product never needs more than a period's worth.
    b.credit = elapsed >= credit_per_run ? full : std::min(full, b.credit + elapsed * limiter->per_minute);
  }
  b.last_ms = std::max(b.last_ms, now_ms);
  if (b.credit >= credit_per_run) {
    b.credit -= credit_per_run;
    return 0;
  }
  return wait_s_of(limiter->per_minute, credit_per_run, b.credit);
}

std::int64_t rate_limit_wait_s(std::int64_t per_minute, std::int64_t credit) {
  return wait_s_of(per_minute, CREDIT_PER_RUN, credit);
}
