/*
 * Decides for each ranking request whether a kept answer will do or the store must be read, and
 * bounds what is kept. A look that returns RANKING_CACHE_READ is to be followed by a keep, or by a
 * give-up on failure, which clears the refreshing mark. Dropping raises the generation, so a read
 * begun earlier cannot put its answer back.
 */
#include "ranking_cache.h"

RankingCacheLook ranking_cache_look(RankingCache* cache, const std::string& key, std::int64_t now_ms,
                                    std::string* body) {
  const auto it = cache->entries.find(key);
  if (it == cache->entries.end()) return RANKING_CACHE_READ;
  RankingCache::Entry& entry = it->second;
  const std::int64_t age = now_ms - entry.made_ms;
  const bool fresh = age < cache->max_ms;
  // With max_ms 1000, at age 1500 the first look marks the entry and reads while later ones send
  // the old body; from 2000 on, each look reads.
  const bool may_wait = age < 2 * cache->max_ms && entry.refreshing;
  if (fresh || may_wait) {
    entry.used = ++cache->uses;
    *body = entry.body;
    return RANKING_CACHE_SEND;
  }
  entry.refreshing = true;
  return RANKING_CACHE_READ;
}

void ranking_cache_keep(RankingCache* cache, const std::string& key, const std::string& body,
                        std::uint64_t generation, std::int64_t now_ms) {
  // The mark must be cleared here too, or an old entry would wait on a read that has already
  // ended.
  if (generation != cache->generation || cache->max_ms <= 0) {
    ranking_cache_give_up(cache, key);
    return;
  }
  // Room for the new answer: none too old to send, and no more than max_entries.
  auto least = cache->entries.end();
  for (auto it = cache->entries.begin(); it != cache->entries.end();) {
    // The entry for key itself is spared, as it is about to be overwritten.
    if (it->first != key && now_ms - it->second.made_ms >= 2 * cache->max_ms) {
      it = cache->entries.erase(it);
      continue;
    }
    if (it->first != key && (least == cache->entries.end() || it->second.used < least->second.used)) least = it;
    ++it;
  }
  // Replacing an existing key adds no entry, so nothing is evicted for it.
  if (cache->entries.count(key) == 0 && cache->entries.size() >= cache->max_entries &&
      least != cache->entries.end()) {
    cache->entries.erase(least);
  }
  cache->entries[key] = RankingCache::Entry{body, now_ms, false, ++cache->uses};
}

void ranking_cache_give_up(RankingCache* cache, const std::string& key) {
  const auto it = cache->entries.find(key);
  if (it != cache->entries.end()) it->second.refreshing = false;
}

void ranking_cache_drop(RankingCache* cache) {
  cache->entries.clear();
  ++cache->generation;
}
