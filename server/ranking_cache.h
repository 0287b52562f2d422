// The ranking answers a server keeps: each until this process accepts a run (other
// servers on the same database, and the admin command, change the ranking too, so at
// most max_ms). When an answer grows old, the first request to see it reads the store
// again while the others go on sending the old answer, for at most another max_ms: a
// busy ranking never sends every waiting request to the database at the same moment.
// The answers kept are bounded, as each new code: query would otherwise add one for good:
// an answer older than twice max_ms is dropped, and past RANKING_CACHE_MAX_ENTRIES the
// one sent least recently makes room.
// Pure bookkeeping over the times it is given, so tests drive it; the caller locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// A ranking of 100 runs is about 15 KB: a few MB at most.
constexpr std::size_t RANKING_CACHE_MAX_ENTRIES = 256;

struct RankingCache {
  std::int64_t max_ms = 0;  // 0: nothing is kept
  struct Entry {
    std::string body;
    std::int64_t made_ms;
    bool refreshing;     // one request is reading the store for this key
    std::uint64_t used;  // the value of uses when it was last kept or sent
  };
  std::map<std::string, Entry> entries;
  std::uint64_t generation = 0;  // counts the accepted runs
  std::uint64_t uses = 0;        // counts the answers kept and sent, for the least recent
  std::size_t max_entries = RANKING_CACHE_MAX_ENTRIES;
};

enum RankingCacheLook {
  RANKING_CACHE_SEND,  // *body is the answer to send
  RANKING_CACHE_READ,  // read the store, then ranking_cache_keep (or _give_up on failure)
};

RankingCacheLook ranking_cache_look(RankingCache* cache, const std::string& key, std::int64_t now_ms,
                                    std::string* body);
// Keeps an answer read from the store when no run was accepted since generation (taken
// before the read): one read before the last accepted run may miss it.
void ranking_cache_keep(RankingCache* cache, const std::string& key, const std::string& body,
                        std::uint64_t generation, std::int64_t now_ms);
// A read that failed: the next request tries again.
void ranking_cache_give_up(RankingCache* cache, const std::string& key);
// A run was accepted: every kept answer is gone.
void ranking_cache_drop(RankingCache* cache);
