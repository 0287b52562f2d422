// The server's pure parts: the command line and its limits table, the name rules, the
// ranking query, the recording's cheap checks, the client's URLs and printed text, the ranking cache, the rate
// limit and the verdict's hand-over, client addresses and the request head's meter, plays and stores.
#include "flow/gameflow.h"
#include "flow/play_digest.h"
#include "flow/run_header.h"
#include "head_meter.h"
#include "main_stages.h"
#include "net_address.h"
#include "ranking_cache.h"
#include "rate_limit.h"
#include "run_request.h"
#include "server_options.h"
#include "site_files.h"
#include "stage_request.h"
#include "stage/layout_text.h"
#include "store.h"
#include "utf8_text.h"
#include "verify_child.h"
#include "world_url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool parse(std::vector<const char*> args, ServerOptions* out, std::string* error) {
  args.insert(args.begin(), "zelq-block-server");
  return server_options_parse(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(ServerOptions, DefaultsComeFromTheOneTable) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error));
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 8080);
  EXPECT_EQ(o.limits.max_body_bytes, 1 << 20);
  EXPECT_EQ(o.limits.max_ticks, 450000);
  const std::string usage = server_usage();
  for (const LimitOption& limit : SERVER_LIMITS) {
    EXPECT_NE(usage.find(std::string("--") + limit.name), std::string::npos) << limit.name;
  }
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

// Every default is read back from the parser and compared with what the manual and the
// man page promise (the --help text is made from the same table, so it cannot disagree).
TEST(ServerOptions, DefaultsAreTheDocumentedOnes) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error));
  const std::string manual = read_text(std::string(ZELQ_SOURCE_DIR) + "/docs/world.md");
  const std::string man = read_text(std::string(ZELQ_SOURCE_DIR) + "/packaging/zelq-block-server.1.in");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(man.empty());
  for (const LimitOption& limit : SERVER_LIMITS) {
    const std::string value = std::to_string(o.limits.*limit.field);
    EXPECT_NE(manual.find("| `--" + std::string(limit.name) + "` | " + value + " |"), std::string::npos)
        << "docs/world.md's limits table does not give --" << limit.name << " the default " << value;
    std::string escaped;
    for (const char c : std::string(limit.name)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    const std::size_t at = man.find("\\-\\-" + escaped);
    ASSERT_NE(at, std::string::npos) << "the man page lacks --" << limit.name;
    const std::string entry = man.substr(at, man.find(".TP", at) - at);
    EXPECT_NE(entry.find(value), std::string::npos) << "the man page's --" << limit.name << " lacks " << value;
  }
  EXPECT_NE(manual.find("`127.0.0.1:8080`"), std::string::npos);
  EXPECT_EQ(o.host + ":" + std::to_string(o.port), "127.0.0.1:8080");
  EXPECT_TRUE(o.allow_origins.empty());
  EXPECT_TRUE(o.public_origin.empty());
  EXPECT_TRUE(o.trusted_proxies.empty());
}

TEST(ServerOptions, ParsesAndRefuses) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--listen", "0.0.0.0:0"}, true},
      {{"--listen=[::1]:9000"}, true},
      {{"--listen", "::1:9000"}, false},
      {{"--listen", "127.0.0.1"}, false},
      {{"--listen", "127.0.0.1:65536"}, false},
      {{"--listen", "127.0.0.1:-1"}, false},
      {{"--max-ticks", "0"}, false},
      {{"--max-ticks", "12x"}, false},
      {{"--posts-per-minute", "0"}, true},
      {{"--cpu-seconds"}, false},
      {{"--nonsense", "1"}, false},
      {{"stray"}, false},
      {{"admin", "list"}, true},
      {{"admin", "remove", "7"}, true},
      {{"admin", "remove", "x"}, false},
      {{"admin", "rename", "7"}, false},
      {{"admin", "drop"}, false},
      {{"--trust-proxy", "10.0.0.0/8", "--trust-proxy", "::1"}, true},
      {{"--trust-proxy", "10.0.0.1/8"}, false},
      {{"--trust-proxy", "proxy.example"}, false},
      {{"--public-origin", "https://world.example"}, true},
      {{"--public-origin", "https://world.example:8443"}, true},
      {{"--public-origin", "https://world.example/"}, false},
      {{"--public-origin", "world.example"}, false},
      {{"--connections-per-address", "0"}, false},
      {{"--max-header-lines", "100"}, true},
      {{"--no-site"}, true},
      {{"--no-site", "--site", "page"}, false},
      {{"--site", "page", "--no-site"}, false},
  };
  for (const Case& c : cases) {
    ServerOptions o;
    std::string error;
    EXPECT_EQ(parse(c.args, &o, &error), c.ok) << c.args[0] << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
  ServerOptions o;
  std::string error;
  ASSERT_FALSE(parse({"--db", "x.db", "admin"}, &o, &error));
  ASSERT_TRUE(parse({"--db", "x.db", "admin", "rename", "3", "A B"}, &o, &error));
  EXPECT_EQ(o.command, SERVER_ADMIN_RENAME);
  EXPECT_EQ(o.db, "x.db");
  EXPECT_EQ(o.admin_name, "A B");
  ASSERT_TRUE(parse({"--listen=[::1]:0", "--cpu-seconds", "3", "--allow-origin", "https://a.example"}, &o, &error));
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.limits.cpu_seconds, 3);
  EXPECT_EQ(o.allow_origins, std::vector<std::string>{"https://a.example"});
  EXPECT_FALSE(o.no_site);
  ASSERT_TRUE(parse({"--no-site", "--listen", "127.0.0.1:0"}, &o, &error));
  EXPECT_TRUE(o.no_site);
  EXPECT_EQ(o.port, 0);
}

TEST(ServerOptions, DefaultDatabaseFollowsXdg) {
  EXPECT_EQ(server_default_db("/x/data", "/home/p"), "/x/data/zelq-block-server/world.db");
  EXPECT_EQ(server_default_db(nullptr, "/home/p"), "/home/p/.local/share/zelq-block-server/world.db");
  EXPECT_EQ(server_default_db("relative", nullptr), "");
}

TEST(RunName, Rules) {
  struct Case {
    const char* raw;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"  Ann  ", "Ann"},
      {"a-b_c.d 9", "a-b_c.d 9"},
      {"Zoë", "Zoë"},
      {"北京の友", "北京の友"},
      {"Ωмега١٢٣", "Ωмега١٢٣"},
      {"sixteen chars ok", "sixteen chars ok"},
      {"seventeen chars!!", nullptr},
      {"seventeen charsxx", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"<b>", nullptr},
      {"a'b", nullptr},
      {"a\"b", nullptr},
      {"a;b", nullptr},
      {"a\nb", nullptr},
      {"a\tb", nullptr},
      {"a\x7f", nullptr},
      {"\xc3\x28", nullptr},          // a broken sequence
      {"\xc0\xaf", nullptr},          // an overlong '/'
      {"\xed\xa0\x80", nullptr},      // a surrogate
      {"\xe2\x80\x8b", nullptr},      // a zero-width space
      {"\xf0\x9f\x98\x80", nullptr},  // an emoji is no letter
      {"\xc3", nullptr},              // cut short
  };
  for (const Case& c : cases) {
    std::string name, error;
    const bool ok = run_name_check(c.raw, &name, &error);
    EXPECT_EQ(ok, c.stored != nullptr) << c.raw;
    if (ok && c.stored != nullptr) {
      EXPECT_EQ(name, c.stored);
    }
    if (!ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(TerminalText, ControlsAndStrayBytesBecomeQuestionMarks) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"Zo\xc3\xab \xe5\x8c\x97", "Zo\xc3\xab \xe5\x8c\x97"},         // letters of any script stay
      {"\x1b]0;owned\x07\x1b[2J", "?]0;owned??[2J"},              // a title and a clear
      {"a\r\nb\tc\x7f", "a??b?c?"},                               // C0 and DEL
      {"\xc2\x9b" "31m \xc2\x85", "?31m ?"},                         // C1 (CSI, NEL) as UTF-8
      {"\x9b" "31m\xff", "?31m?"},                                  // bytes that are no UTF-8
      {"\xe2\x80", "??"},                                          // cut short
      {"\xc2\xa0", "\xc2\xa0"},                                      // the first code point past C1
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_terminal_text(c.raw), c.shown) << c.raw;
}

TEST(WorldUrl, ChecksWhatThePlayerTyped) {
  struct Case {
    const char* text;
    const char* origin;  // nullptr: refused
    const char* base;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", ""},
      {"HTTPS://example.org//", "https://example.org:443", ""},
      {"http://example.org", "http://example.org:80", ""},
      {"http://[::1]:9/world/", "http://[::1]:9", "/world"},
      {"http://h/a%20b", "http://h:80", "/a%20b"},
      {"http://h:65535", "http://h:65535", ""},
      {"ftp://h", nullptr, nullptr},
      {"h:80", nullptr, nullptr},
      {"http://", nullptr, nullptr},
      {"http://:80", nullptr, nullptr},
      {"http://h:0", nullptr, nullptr},
      {"http://h:65536", nullptr, nullptr},
      {"http://h:", nullptr, nullptr},
      {"http://h:8x", nullptr, nullptr},
      {"http://[::1", nullptr, nullptr},
      {"http://[]:80", nullptr, nullptr},
      {"http://[::g]", nullptr, nullptr},
      {"http://[::1]x", nullptr, nullptr},
      {"http://u@h", nullptr, nullptr},
      {"http://h/?a=1", nullptr, nullptr},
      {"http://h#x", nullptr, nullptr},
      {"http://h_x", nullptr, nullptr},
      {"http://h/a b", nullptr, nullptr},
      {"http://h/\x1b", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    WorldUrl url;
    std::string error;
    const bool ok = world_url_parse(c.text, &url, &error);
    EXPECT_EQ(ok, c.origin != nullptr) << c.text << ": " << error;
    if (ok && c.origin != nullptr) {
      EXPECT_EQ(url.origin, c.origin) << c.text;
      EXPECT_EQ(url.base, c.base) << c.text;
    }
    if (!ok) {
      EXPECT_EQ(error.find('\n'), std::string::npos);
      EXPECT_FALSE(error.empty());
    }
  }
}

// The table the page's rule is checked with too (tests/web/world_name_test.js).
TEST(RunName, OneTableWithThePage) {
  std::FILE* file = std::fopen(ZELQ_NAME_RULE_CASES, "rb");
  ASSERT_NE(file, nullptr) << ZELQ_NAME_RULE_CASES;
  const nlohmann::json table = nlohmann::json::parse(file);
  std::fclose(file);
  ASSERT_GT(table.at("cases").size(), 20u);
  for (const auto& c : table.at("cases")) {
    const std::string raw = c.at(0).get<std::string>();
    std::string name, error;
    const bool ok = run_name_check(raw, &name, &error);
    EXPECT_EQ(ok, !c.at(1).is_null()) << raw << ": " << error;
    if (ok && !c.at(1).is_null()) {
      EXPECT_EQ(name, c.at(1).get<std::string>());
    }
  }
}

TEST(RankingQuery, StagesAndLimit) {
  struct Case {
    const char* stages;
    const char* limit;
    bool ok;
    const char* key;
    int n;
  };
  const Case cases[] = {
      {"", "", true, "main", RANKING_DEFAULT_LIMIT},
      {"main", "100", true, "main", 100},
      {"main", "1", true, "main", 1},
      {"main", "0", false, "", 0},
      {"main", "101", false, "", 0},
      {"main", "-1", false, "", 0},
      {"main", "1000000", false, "", 0},
      {"main", "99999999999999999999", false, "", 0},
      {"main", " 5", false, "", 0},
      {"set:x", "", false, "", 0},
      {"code:", "", false, "", 0},
      {"code:';--", "", false, "", 0},
      {"MAIN", "", false, "", 0},
      // A code is ranked as its runs name it, in its shortest form, up to a full stage.
      {"code:1.11.111", "", true, "code:1.11.111", RANKING_DEFAULT_LIMIT},
      {"code:10.110.1110.0.", "", true, "code:1.11.111", RANKING_DEFAULT_LIMIT},
  };
  for (const Case& c : cases) {
    RankingQuery q;
    std::string error;
    EXPECT_EQ(ranking_query_parse(c.stages, c.limit, &q, &error), c.ok) << c.stages << " " << c.limit;
    if (c.ok) {
      EXPECT_EQ(q.stages, c.key);
      EXPECT_EQ(q.limit, c.n);
    }
  }
  // The longest code there is, every cell of every line, is a ranking too.
  std::string full = "code:11111111";
  for (int line = 1; line < LAYOUT_COLUMNS; ++line) full += ".11111111";
  RankingQuery q;
  std::string error;
  EXPECT_TRUE(ranking_query_parse(full, "", &q, &error)) << error;
  EXPECT_EQ(q.stages, full);
  EXPECT_FALSE(ranking_query_parse(full + ".1", "", &q, &error));
}

TEST(RunText, CheapChecksBeforeAReplay) {
  std::int64_t ticks = 0;
  std::string error;
  EXPECT_TRUE(run_text_check("# zelq-block run 2\n100 0\n50 4\n# end tick 150 score 0\n", 450000, &ticks, &error));
  EXPECT_EQ(ticks, 150);
  EXPECT_TRUE(run_text_check("450000 0\n", 450000, &ticks, &error));
  EXPECT_FALSE(run_text_check("450001 0\n", 450000, &ticks, &error));
  EXPECT_FALSE(run_text_check("400000 0\n50001 0\n", 450000, &ticks, &error));
  EXPECT_FALSE(run_text_check("", 450000, &ticks, &error));
  EXPECT_FALSE(run_text_check(std::string(1000000, '9') + " 0\n", 450000, &ticks, &error));
  EXPECT_LT(error.size(), 200u);
  EXPECT_FALSE(run_text_check(std::string("\x00\xff\x01", 3), 450000, &ticks, &error));
}

// The server keeps only what it serves and replays, and refuses what a store would
// change, before it replays anything.
TEST(RunText, JunkRefusedBeforeAReplay) {
  struct Case {
    std::string text;
    bool taken;
    const char* why;  // part of the error
  };
  const std::int64_t bound = RUN_DRAWS_PER_TICK_MAX * 1000;
  const std::vector<Case> cases = {
      {std::string("10 0\n# a \0 b\n", 13), false, "NUL"},
      {"10 0\n# \xff\n", false, "UTF-8"},
      {"10 0\n# \xc0\xaf\n", false, "UTF-8"},        // an overlong '/'
      {"10 0\n# \xed\xa0\x80\n", false, "UTF-8"},    // a surrogate
      {"10 0\n# caf\xc3\xa9 \xe2\x82\xac\n", true, ""},  // letters of other scripts are text
      {"# draws " + std::to_string(bound) + "\n10 0\n", true, ""},
      {"# draws " + std::to_string(bound + 1) + "\n10 0\n", false, "# draws"},
      {"# draws 1000000000\n10 0\n", false, "# draws"},
  };
  for (const Case& c : cases) {
    std::int64_t ticks = 0;
    std::string error;
    EXPECT_EQ(run_text_check(c.text, 1000, &ticks, &error), c.taken) << c.text;
    if (!c.taken) {
      EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(RunText, KeptWithoutCommentsAndBlankLines) {
  struct Case {
    const char* sent;
    const char* kept;
  };
  const std::vector<Case> cases = {
      {"10 0\n5 4\n", "10 0\n5 4\n"},
      {"10 0\n5 4", "10 0\n5 4\n"},  // the last line end is given
      {"# zelq-block run 2\n# note\n\n  \t\n10 0\n#tight\n  # indented\n\v# form\n5 4\n# end tick 15 score 10\n",
       "# zelq-block run 2\n10 0\n5 4\n# end tick 15 score 10\n"},
      // Header lines the replay reads: the last of each kind, where it stood.
      {"# draws 5\n# stages code 1\n10 0\n# draws 7\n", "# stages code 1\n10 0\n# draws 7\n"},
      // Lines the header reader passes over are comments, even when they look like it.
      {"# end tick 15 score 10\n10 0\n# end of the run\n# zelq-block was here\n",
       "# end tick 15 score 10\n10 0\n"},
      {"10 0\r\n# note\r\n5 4\r\n", "10 0\r\n5 4\r\n"},
      {"0 64\n10 0\n", "0 64\n10 0\n"},  // a button line, even of no ticks, is the run's
      {"10 0\n# end tick 1234567890123456789 score 5\n", "10 0\n"},  // too long a number for the reader
  };
  for (const Case& c : cases) EXPECT_EQ(run_text_kept(c.sent), c.kept) << c.sent;
}

// One request at a time reads an old answer again; the rest send the old one meanwhile,
// but never one older than twice the limit, and never one from before an accepted run.
TEST(RankingCache, OneReaderRefreshesAnOldAnswerWhileTheRestSendIt) {
  RankingCache c{1000, {}, 0};
  std::string body;
  EXPECT_EQ(ranking_cache_look(&c, "main", 0, &body), RANKING_CACHE_READ);
  ranking_cache_keep(&c, "main", "A", c.generation, 10);
  EXPECT_EQ(ranking_cache_look(&c, "main", 1009, &body), RANKING_CACHE_SEND);
  EXPECT_EQ(body, "A");
  EXPECT_EQ(ranking_cache_look(&c, "main", 1010, &body), RANKING_CACHE_READ);  // the reader
  body.clear();
  EXPECT_EQ(ranking_cache_look(&c, "main", 1011, &body), RANKING_CACHE_SEND);  // the rest
  EXPECT_EQ(body, "A");
  EXPECT_EQ(ranking_cache_look(&c, "main", 2010, &body), RANKING_CACHE_READ);  // too old to send
  ranking_cache_keep(&c, "main", "B", c.generation, 2020);
  EXPECT_EQ(ranking_cache_look(&c, "main", 2030, &body), RANKING_CACHE_SEND);
  EXPECT_EQ(body, "B");

  // A read that failed lets the next request try again at once.
  EXPECT_EQ(ranking_cache_look(&c, "main", 3020, &body), RANKING_CACHE_READ);
  ranking_cache_give_up(&c, "main");
  EXPECT_EQ(ranking_cache_look(&c, "main", 3021, &body), RANKING_CACHE_READ);

  // An accepted run: nothing old is sent, and a read begun before it is not kept.
  const std::uint64_t before = c.generation;
  ranking_cache_drop(&c);
  EXPECT_EQ(ranking_cache_look(&c, "main", 3022, &body), RANKING_CACHE_READ);
  ranking_cache_keep(&c, "main", "stale", before, 3023);
  EXPECT_EQ(ranking_cache_look(&c, "main", 3024, &body), RANKING_CACHE_READ);

  RankingCache off{0, {}, 0};
  ranking_cache_keep(&off, "main", "A", off.generation, 0);
  EXPECT_EQ(ranking_cache_look(&off, "main", 0, &body), RANKING_CACHE_READ);
}

TEST(RankingCache, KeepsTheAnswersSentMostRecentlyAndNoneTooOld) {
  RankingCache c{1000, {}, 0};
  c.max_entries = 3;
  std::string body;
  ranking_cache_keep(&c, "a", "A", c.generation, 0);
  ranking_cache_keep(&c, "b", "B", c.generation, 1);
  ranking_cache_keep(&c, "c", "C", c.generation, 2);
  EXPECT_EQ(ranking_cache_look(&c, "a", 3, &body), RANKING_CACHE_SEND);  // a is sent again: b is the least recent
  ranking_cache_keep(&c, "d", "D", c.generation, 4);
  EXPECT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries.count("b"), 0u);
  for (const char* key : {"a", "c", "d"}) EXPECT_EQ(c.entries.count(key), 1u) << key;
  ranking_cache_keep(&c, "a", "A2", c.generation, 5);  // a key kept again takes no one's room
  EXPECT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries.count("c"), 1u);

  // Twice max_ms after it was read an answer is never sent again: it is dropped, even
  // with room to spare.
  c.max_entries = 100;
  ranking_cache_keep(&c, "e", "E", c.generation, 2003);
  EXPECT_EQ(c.entries.count("c"), 0u);  // made at 2
  EXPECT_EQ(c.entries.count("d"), 1u);  // made at 4, 1999 ms old
  EXPECT_EQ(c.entries.count("a"), 1u);
  ranking_cache_keep(&c, "f", "F", c.generation, 2004);
  EXPECT_EQ(c.entries.count("d"), 0u);
  EXPECT_EQ(RankingCache{}.max_entries, RANKING_CACHE_MAX_ENTRIES);
}

TEST(RateLimit, FillsAtItsRateAndSaysHowLongToWait) {
  RateLimiter r{2, {}};
  EXPECT_EQ(rate_limit_take(&r, "a", 1000), 0);
  EXPECT_EQ(rate_limit_take(&r, "a", 1000), 0);
  EXPECT_EQ(rate_limit_take(&r, "a", 1000), 30);  // one run back every 30 s
  EXPECT_EQ(rate_limit_take(&r, "b", 1000), 0);   // each address has its own
  EXPECT_EQ(rate_limit_take(&r, "a", 30999), 1);
  EXPECT_EQ(rate_limit_take(&r, "a", 31000), 0);
  EXPECT_EQ(rate_limit_take(&r, "a", 10000000), 0);  // a long pause fills to the brim, no further
  EXPECT_EQ(rate_limit_take(&r, "a", 10000000), 0);
  EXPECT_GT(rate_limit_take(&r, "a", 10000000), 0);
  EXPECT_GT(rate_limit_take(&r, "a", 5000), 0);  // a clock going back gives nothing back
  RateLimiter off{0, {}};
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(rate_limit_take(&off, "a", 0), 0);
}

// Published stages are counted an hour at a time: 10 at once, then one each 6 minutes.
TEST(RateLimit, AnHourlyBucketFillsOverTheHour) {
  RateLimiter r{10, {}, 3600 * 1000};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rate_limit_take(&r, "a", 0), 0) << i;
  EXPECT_EQ(rate_limit_take(&r, "a", 0), 360);
  EXPECT_EQ(rate_limit_take(&r, "a", 359999), 1);
  EXPECT_EQ(rate_limit_take(&r, "a", 360000), 0);
  EXPECT_GT(rate_limit_take(&r, "a", 360000), 0);
  // A minute gives back a tenth of a stage, not a whole one.
  EXPECT_GT(rate_limit_take(&r, "a", 420000), 0);
}

TEST(RateLimit, ForgetsQuietAddressesWhenFull) {
  RateLimiter r{1, {}};
  for (int i = 0; i < 10000; ++i) rate_limit_take(&r, std::to_string(i), 0);
  EXPECT_EQ(r.buckets.size(), 10000u);
  rate_limit_take(&r, "new", 60000);
  EXPECT_EQ(r.buckets.size(), 1u);
}

TEST(NetAddress, RangesHoldWhatTheySay) {
  struct Case {
    const char* range;
    const char* address;
    bool inside;
  };
  const Case cases[] = {
      {"10.0.0.0/8", "10.255.1.2", true},
      {"10.0.0.0/8", "11.0.0.0", false},
      {"10.1.2.3", "10.1.2.3", true},
      {"10.1.2.3", "10.1.2.4", false},
      {"10.1.2.3/32", "10.1.2.3", true},
      {"0.0.0.0/0", "192.0.2.1", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // an IPv4 range holds no IPv6 address
      {"127.0.0.0/8", "::ffff:127.0.0.1", true},  // IPv4 as an IPv6 socket shows it
      {"::1", "::1", true},
      {"::1", "::2", false},
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"fd00::/8", "fdff::1", true},
      {"::/0", "10.0.0.1", true},
      {"172.16.0.0/12", "172.31.255.255", true},
      {"172.16.0.0/12", "172.32.0.0", false},
  };
  for (const Case& c : cases) {
    NetRange r{};
    NetAddress a{};
    ASSERT_TRUE(net_parse_range(c.range, &r)) << c.range;
    ASSERT_TRUE(net_parse_address(c.address, &a)) << c.address;
    EXPECT_EQ(net_range_contains(r, a), c.inside) << c.range << " " << c.address;
  }
  for (const char* bad : {"", "10.0.0.0/33", "10.0.0.1/8", "::1/129", "10.0.0.0/", "10.0.0.0/x", "10.0.0.0/-1",
                          "10.0.0", "300.0.0.1", "host.example", "::1/64", "10.0.0.0/8/8"}) {
    NetRange r{};
    EXPECT_FALSE(net_parse_range(bad, &r)) << bad;
  }
}

TEST(NetAddress, ClientsAreCountedByAddressOrTheirSlash64) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "0:0:0:0::/64"},
  };
  for (const Case& c : cases) {
    NetAddress a{};
    ASSERT_TRUE(net_parse_address(c.address, &a)) << c.address;
    EXPECT_EQ(net_client_key(a), c.key) << c.address;
  }
}

TEST(NetAddress, ForwardedClientOnlyFromATrustedProxy) {
  std::vector<NetRange> trusted(1);
  ASSERT_TRUE(net_parse_range("10.0.0.0/8", &trusted[0]));
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* client;
  };
  const Case cases[] = {
      {"10.0.0.5", "198.51.100.7", "198.51.100.7"},
      {"10.0.0.5", "1.1.1.1, 198.51.100.7", "198.51.100.7"},  // the hop the proxy added
      {"10.0.0.5", " 1.1.1.1 ,2001:db8::9 ", "2001:db8::9"},
      {"10.0.0.5", "", "10.0.0.5"},
      {"10.0.0.5", "1.1.1.1, unknown", "10.0.0.5"},  // not an address: the proxy itself
      {"192.0.2.1", "198.51.100.7", "192.0.2.1"},     // anyone can write the header
      {"::ffff:10.0.0.5", "198.51.100.7", "198.51.100.7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net_client_address(c.peer, c.forwarded, trusted), c.client) << c.peer << " / " << c.forwarded;
  }
  EXPECT_EQ(net_client_address("10.0.0.5", "198.51.100.7", {}), "10.0.0.5");
}

// Feeds text to a fresh meter; the bytes it took before it refused one, or all.
std::size_t meter_takes(const std::string& text, std::int64_t max_bytes, std::int64_t max_lines, HeadMeter* m) {
  head_meter_start(m, max_bytes, max_lines);
  std::size_t taken = 0;
  while (taken < text.size() && head_meter_feed(m, text[taken])) ++taken;
  return taken;
}

TEST(HeadMeter, CutsTheHeadAtEitherCapAndPassesTheBody) {
  const std::string line = "GET / HTTP/1.1\r\n";
  const std::string two = line + "A: 1\r\nB: 2\r\n\r\n";
  HeadMeter m;
  EXPECT_EQ(meter_takes(two, 1000, 2, &m), two.size());  // two header lines at a cap of two
  EXPECT_TRUE(m.done);
  EXPECT_EQ(meter_takes(two, 1000, 1, &m), line.size() + 6);  // the second line's first byte is one too many
  EXPECT_TRUE(m.over);
  EXPECT_EQ(meter_takes(two, static_cast<std::int64_t>(two.size()), 100, &m), two.size());  // exactly at the cap
  EXPECT_EQ(meter_takes(two, static_cast<std::int64_t>(two.size()) - 1, 100, &m), two.size() - 1);
  EXPECT_TRUE(m.over);
  EXPECT_FALSE(head_meter_feed(&m, '\n'));  // once over, nothing more
  const std::string with_body = two + std::string(5000, 'x');
  EXPECT_EQ(meter_takes(with_body, 100, 2, &m), with_body.size());  // the body is not the head's
  EXPECT_EQ(meter_takes(std::string(5000, 'a'), 100, 2, &m), 100u);  // one endless line
  EXPECT_EQ(meter_takes(line + "A: 1\n\n", 1000, 1, &m), line.size() + 6);  // bare line feeds too
  EXPECT_TRUE(m.done);
}

TEST(Verdict, CrossesThePipeWhole) {
  RunVerdict v{};
  v.status = RUN_VERIFY_MISMATCH;
  v.error = "a \"quoted\" line\n";
  v.score = 123456;
  v.stage = 7;
  v.ticks = 99999;
  v.ending = true;
  v.has_trailer = true;
  v.claimed_score = 1;
  v.claimed_ticks = 2;
  v.stages = "code";
  v.code = "1.11.111";
  v.digest = "ab";
  v.draws = 42;
  v.score_tick = 1234;
  v.play_digest = "0123456789abcdef";
  RunVerdict back{};
  ASSERT_TRUE(verdict_from_json(verdict_to_json(v), &back));
  EXPECT_EQ(verdict_to_json(back), verdict_to_json(v));
  EXPECT_FALSE(verdict_from_json("{\"status\":0}", &back));
  EXPECT_FALSE(verdict_from_json("not json", &back));
}

// A replay process gets the stages the server loaded, not the files: the same stages
// and digest cross whole, and stages that do not have the digest they are sent with, or
// are cut short, check no run at all.
TEST(MainStages, CrossToAReplayWholeOrNotAtAll) {
  const MainStages loaded = main_stages_load(ZELQ_SOURCE_DIR);
  ASSERT_EQ(loaded.set.count, STAGE_COUNT);
  const std::string text = main_stages_text(loaded);
  MainStages back;
  std::string error;
  ASSERT_TRUE(main_stages_parse(text, &back, &error)) << error;
  EXPECT_EQ(back.digest, loaded.digest);
  EXPECT_EQ(stage_set_digest(back.set), stage_set_digest(loaded.set));
  EXPECT_EQ(main_stages_text(back), text);
  // Stage 10 changed under the same digest line, a stage left off, one too many, a bad code.
  const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
  const std::string other = text.substr(last) == "1\n" ? "2\n" : "1\n";
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {text.substr(0, last) + other, "digest"},
      {text.substr(0, last), "before stage 10"},
      {text + "1\n", "more than"},
      {text.substr(0, last) + "x\n", "stage 10"},
      {"", "before stage 1"},
  };
  for (const auto& c : cases) {
    MainStages kept = back;
    EXPECT_FALSE(main_stages_parse(c.text, &kept, &error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(kept.digest, loaded.digest);
  }
  EXPECT_TRUE(main_stages_is_digest(loaded.digest));
  for (const char* bad : {"", "0123456789abcde", "0123456789ABCDEF", "0123456789abcdef0", "unknown"}) {
    EXPECT_FALSE(main_stages_is_digest(bad)) << bad;
  }
}

TEST(Store, MigrationsAreNumberedInOrderForBothDatabases) {
  for (int i = 0; i < STORE_MIGRATION_COUNT; ++i) {
    EXPECT_EQ(STORE_MIGRATIONS[i].version, i + 1);
    EXPECT_NE(STORE_MIGRATIONS[i].sqlite_sql, nullptr);
    EXPECT_NE(STORE_MIGRATIONS[i].postgres_sql, nullptr);
  }
  EXPECT_EQ(store_recording_key("a"), store_recording_key("a"));
  EXPECT_NE(store_recording_key("a"), store_recording_key("b"));
  EXPECT_EQ(store_recording_key("").size(), 16u);
}

// A title follows the name rule, 24 characters long; the hostile ones a page could be
// fooled by are refused.
TEST(StageRequest, TitlesByTheNameRule) {
  struct Case {
    const char* raw;
    const char* title;  // nullptr: refused
  };
  const Case cases[] = {
      {"  Six blocks ", "Six blocks"},
      {"Zoë 北京 stage", "Zoë 北京 stage"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},  // 24
      {"abcdefghijklmnopqrstuvwxy", nullptr},                    // 25
      {"ééééééééééééééééééééééééé", nullptr},                    // 25 two-byte characters
      {"", nullptr},
      {"   ", nullptr},
      {"<b>bold</b>", nullptr},
      {"a\x1b[2Jb", nullptr},
      {"tab\there", nullptr},
      {"zero\u200bwidth", nullptr},
      {"\u3164\u3164", nullptr},  // Hangul fillers: letters that show nothing
      {"---", nullptr},
      {"bad \xff byte", nullptr},
  };
  for (const Case& c : cases) {
    std::string title, error;
    const bool ok = stage_title_check(c.raw, &title, &error);
    EXPECT_EQ(ok, c.title != nullptr) << c.raw << ": " << error;
    if (ok) {
      EXPECT_EQ(title, c.title);
    } else {
      EXPECT_NE(error.find("title"), std::string::npos) << error;
    }
  }
}

// A cursor leads to the place after the stage it was made from, in its own sort only.
TEST(StageRequest, GalleryQueryAndCursor) {
  GalleryQuery q;
  std::string error;
  ASSERT_TRUE(gallery_query_parse("", "", "", &q, &error));
  EXPECT_EQ(q.sort, STORE_STAGES_NEW);
  EXPECT_EQ(q.limit, 20);
  EXPECT_EQ(q.after.key, INT64_MAX);
  const StoreStage stage{17, "1", "t", "a", 0, 5, 2, 40, "b", 900};
  const std::pair<const char*, std::int64_t> sorts[] = {{"new", 17}, {"plays", 5}, {"best", 900}};
  for (const auto& [sort, key] : sorts) {
    ASSERT_TRUE(gallery_query_parse(sort, "100", "", &q, &error)) << sort;
    const std::string cursor = stage_cursor(q.sort, stage);
    ASSERT_TRUE(gallery_query_parse(sort, "100", cursor, &q, &error)) << cursor << ": " << error;
    EXPECT_EQ(q.after.key, key) << sort;
    EXPECT_EQ(q.after.id, 17) << sort;
    // The same cursor in another sort would start a page at a place it never named.
    EXPECT_FALSE(gallery_query_parse(std::string(sort) == "new" ? "plays" : "new", "", cursor, &q, &error));
  }
  const char* const bad_cursors[] = {"x", "n", "n5", "n-5", "n5-", "n5-x", "n-1-5", "n5--5", "n1234567890123456789-1"};
  for (const char* bad : bad_cursors) EXPECT_FALSE(gallery_query_parse("new", "", bad, &q, &error)) << bad;
  EXPECT_FALSE(gallery_query_parse("old", "", "", &q, &error));
  EXPECT_FALSE(gallery_query_parse("new", "101", "", &q, &error));
  EXPECT_FALSE(gallery_query_parse("new", "0", "", &q, &error));
  std::string code;
  ASSERT_TRUE(stage_code_canonical("10.0", &code));
  EXPECT_EQ(code, "1");
  EXPECT_FALSE(stage_code_canonical("", &code));
  EXPECT_FALSE(stage_code_canonical("1.2.x", &code));
}

// The play's digest sees every field the game logic keeps, and nothing of the buttons.
TEST(PlayDigest, EveryKeptFieldCountsButTheButtonsDoNot) {
  Display* display = display_create_unseen(480, 272);
  GameFlow* flow = gameflow_create_bare(display);
  ASSERT_NE(flow, nullptr);
  flow->stage = stage_create(display);
  ASSERT_NE(flow->stage, nullptr);
  const std::string bare = play_digest(flow, 0);
  EXPECT_EQ(bare.size(), 16u);
  EXPECT_EQ(bare.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(play_digest(flow, 0), bare);  // the same state, the same digest
  EXPECT_NE(play_digest(nullptr, 0), bare);
  using Change = void (*)(GameFlow*, int);
  const std::vector<std::pair<const char*, Change>> changes = {
      {"flow counter", [](GameFlow* f, int d) { f->counter += d; }},
      {"flow state", [](GameFlow* f, int d) { f->state += d; }},
      {"run score", [](GameFlow* f, int d) { f->score += d; }},
      {"draws of released stages", [](GameFlow* f, int d) { f->draws += d; }},
      {"stage score", [](GameFlow* f, int d) { f->stage->score += d; }},
      {"paddle", [](GameFlow* f, int d) { f->stage->paddle_y += d; }},
      {"paddle motion", [](GameFlow* f, int d) { f->stage->paddle_motion += d; }},
      {"last block", [](GameFlow* f, int d) { f->stage->blocks[MAX_BLOCKS - 1].active += d; }},
      {"last ball", [](GameFlow* f, int d) { f->stage->balls[MAX_BALLS - 1].angle += d; }},
      {"last item", [](GameFlow* f, int d) { f->stage->items[MAX_ITEMS - 1].countdown += d; }},
      {"stage draws", [](GameFlow* f, int d) { f->stage->draws += d; }},
  };
  for (const auto& [what, change] : changes) {
    change(flow, 1);
    EXPECT_NE(play_digest(flow, 0), bare) << what;
    change(flow, -1);
    EXPECT_EQ(play_digest(flow, 0), bare) << what;
  }
  EXPECT_NE(play_digest(flow, 1), bare);  // where the header put the generator
  run_tape_add(&flow->tape, 0x40, 0x40);  // the buttons are not the play
  EXPECT_EQ(play_digest(flow, 0), bare);
  gameflow_destroy(flow);
  display_destroy(display);
}

// An SQLite store in a file of its own, removed with its WAL at the end.
struct SqliteFile {
  std::string path;
  SqliteFile() {
    char dir[] = "/tmp/zelq-store-XXXXXX";
    path = std::string(mkdtemp(dir)) + "/runs.db";
  }
  ~SqliteFile() {
    for (const char* end : {"", "-wal", "-shm"}) unlink((path + end).c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

StoreNewRun a_run(const std::string& play_key) {
  return StoreNewRun{"main", "Ann", 100, 1, 500, 0, false, "500 0\n", store_recording_key("500 0\n"), 400, play_key};
}

// A 201 must outlive a power cut: the connection the store writes through commits in
// WAL mode with a full sync.
TEST(Store, SqliteCommitsAreOnDiskBeforeTheAnswer) {
  SqliteFile file;
  std::string error;
  Store* store = store_open(file.path, &error);
  ASSERT_NE(store, nullptr) << error;
  EXPECT_TRUE(store->durable());
  store_close(store);
}

// A failure that ends the transaction itself (a full disk does) is what the log shows,
// not the ROLLBACK that follows and finds no transaction.
TEST(Store, AFailedWriteReportsItsCauseNotTheRollback) {
  SqliteFile file;
  std::string error;
  Store* store = store_open(file.path, &error);
  ASSERT_NE(store, nullptr) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER full BEFORE INSERT ON runs BEGIN SELECT RAISE(ROLLBACK, 'the disk is full'); END",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  StoreAdded added{};
  EXPECT_NE(store->add_run(a_run("00000000000000aa"), &added), STORE_OK);
  EXPECT_NE(store->last_error().find("the disk is full"), std::string::npos) << store->last_error();
  store_close(store);
}

// A commit that fails (here a deferred constraint, as a full disk may) leaves no
// transaction open: the next run is stored.
TEST(Store, AFailedCommitLeavesTheStoreUsable) {
  SqliteFile file;
  std::string error;
  Store* store = store_open(file.path, &error);
  ASSERT_NE(store, nullptr) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                         "CREATE TABLE child (pid INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"
                         "CREATE TRIGGER orphan AFTER INSERT ON runs BEGIN INSERT INTO child VALUES (999); END",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  StoreAdded added{};
  EXPECT_NE(store->add_run(a_run("00000000000000aa"), &added), STORE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DROP TRIGGER orphan", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  EXPECT_EQ(store->add_run(a_run("00000000000000bb"), &added), STORE_OK) << store->last_error();
  store_close(store);
}

// One play is stored once: the same sent bytes are the same run, other bytes of the same
// play (the same tick and state at its last score) a copy of the first; the stores agree.
TEST(Store, SamePlayIsStoredOnce) {
  SqliteFile file;
  std::string error;
  Store* store = store_open(file.path, &error);
  ASSERT_NE(store, nullptr) << error;
  StoreAdded first{}, again{}, copy{}, other{}, later{};
  ASSERT_EQ(store->add_run(a_run("00000000000000aa"), &first), STORE_OK);
  EXPECT_FALSE(first.existed || first.copied);
  StoreNewRun same = a_run("00000000000000aa");
  same.name = "Bob";
  ASSERT_EQ(store->add_run(same, &again), STORE_OK);
  EXPECT_TRUE(again.existed);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "Ann");
  StoreNewRun spelled = same;
  spelled.recording = "250 0\n250 0\n";
  spelled.sent_key = store_recording_key("250 0\n# mine\n250 0\n");
  ASSERT_EQ(store->add_run(spelled, &copy), STORE_OK);
  EXPECT_TRUE(copy.copied);
  EXPECT_EQ(copy.id, first.id);
  EXPECT_EQ(copy.name, "Ann");
  StoreNewRun later_start = spelled;
  later_start.score_tick = 441;  // started 40 ticks later at the title: the same play
  later_start.sent_key = store_recording_key("40 0\n250 0\n250 0\n");
  StoreAdded moved{};
  ASSERT_EQ(store->add_run(later_start, &moved), STORE_OK);
  EXPECT_TRUE(moved.copied);
  EXPECT_EQ(moved.id, first.id);
  StoreNewRun elsewhere = spelled;
  elsewhere.play_key = "00000000000000ab";  // another state at the last score change: another play
  ASSERT_EQ(store->add_run(elsewhere, &other), STORE_OK);
  EXPECT_FALSE(other.existed || other.copied);
  StoreNewRun code = spelled;
  code.stages = "code:1";
  ASSERT_EQ(store->add_run(code, &later), STORE_OK);
  EXPECT_FALSE(later.existed || later.copied);
  std::vector<StoreEntry> runs;
  ASSERT_EQ(store->list(&runs), STORE_OK);
  EXPECT_EQ(runs.size(), 3u);
  store_close(store);
}

}  // namespace

TEST(SiteFiles, RequestPathsNameOnlyFilesInsideTheSite) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/zelq-block.3f2a09c1.wasm", "zelq-block.3f2a09c1.wasm"},
      {"/data/stage02.png", "data/stage02.png"},
      {"/data/", "data/index.html"},
      {"/../etc/passwd", ""},
      {"/data/../../x", ""},
      {"/./index.html", ""},
      {"/data//x.png", ""},
      {"/.git/config", ""},
      {"/a\\..\\b", ""},
      {"/a b", ""},
      {"index.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(site_file_name(c.path), c.name) << c.path;
  }
  EXPECT_EQ(site_file_name(std::string(1, '/') + std::string(SITE_PATH_MAX - 1, 'a')), std::string(SITE_PATH_MAX - 1, 'a'));
  EXPECT_EQ(site_file_name(std::string(1, '/') + std::string(SITE_PATH_MAX, 'a')), "");
  EXPECT_EQ(site_file_name(std::string_view("/a\0b", 4)), "");
}

TEST(SiteFiles, AcceptEncodingHonoursQZeroAndTheStar) {
  const struct {
    const char* header;
    bool br, gzip;
  } cases[] = {
      {"", false, false},
      {"gzip, deflate, br", true, true},
      {"gzip, deflate, br, zstd", true, true},
      {"br;q=0, gzip", false, true},
      {"br; q=0.000, gzip;q=0.5", false, true},
      {"br;q=0.001", true, false},
      {"BR, GZIP", true, true},
      {"identity", false, false},
      {"*", true, true},
      {"*;q=0", false, false},
      {"gzip;q=0, *", true, false},
      {"brotli, gzipped", false, false},
      {"x-gzip", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(site_encoding_accepted(c.header, SiteEncoding::brotli), c.br) << c.header;
    EXPECT_EQ(site_encoding_accepted(c.header, SiteEncoding::gzip), c.gzip) << c.header;
    EXPECT_TRUE(site_encoding_accepted(c.header, SiteEncoding::identity)) << c.header;
  }
}

TEST(SiteFiles, HashedNamesAreCachedForGoodTheRestRevalidated) {
  const struct {
    const char* name;
    bool hashed;
  } cases[] = {
      {"zelq-block.3f2a09c1.wasm", true},   {"page.0123abcd.js", true},      {"data/x.deadbeef.data", true},
      {"index.html", false},                {"sw.js", false},                {"manifest.webmanifest", false},
      {"zelq-block.3F2A09C1.wasm", false},  {"zelq-block.3f2a09c.wasm", false}, {"zelq-block.3f2a09c12.wasm", false},
      {".3f2a09c1.js", false},              {"3f2a09c1.js", false},          {"zelq-block.3f2a09c1.", false},
      {"a.3f2a09c1.b/index.html", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(site_name_is_hashed(c.name), c.hashed) << c.name;
    EXPECT_STREQ(site_cache_control(c.name), c.hashed ? "public, max-age=31536000, immutable" : "no-cache") << c.name;
  }
}

TEST(SiteFiles, EtagsDifferByBytesAndMatchLists) {
  const std::string tag = site_etag(1234, 1700000000123456789);
  EXPECT_NE(tag, site_etag(1235, 1700000000123456789));
  EXPECT_NE(tag, site_etag(1234, 1700000000123456788));
  EXPECT_EQ(tag.front(), '"');
  EXPECT_EQ(tag.back(), '"');
  EXPECT_TRUE(site_etag_matches(tag, tag));
  EXPECT_TRUE(site_etag_matches("\"x\", " + tag, tag));
  EXPECT_TRUE(site_etag_matches("W/" + tag, tag));
  EXPECT_TRUE(site_etag_matches("*", tag));
  EXPECT_FALSE(site_etag_matches("", tag));
  EXPECT_FALSE(site_etag_matches("\"x\"", tag));
  EXPECT_FALSE(site_etag_matches(tag.substr(0, tag.size() - 1), tag));
  EXPECT_STREQ(site_content_type("zelq-block.3f2a09c1.wasm"), "application/wasm");
  EXPECT_STREQ(site_content_type("index.html"), "text/html; charset=utf-8");
  EXPECT_STREQ(site_content_type("data/x"), "application/octet-stream");
  EXPECT_STREQ(site_content_type("a.js/x"), "application/octet-stream");
}
