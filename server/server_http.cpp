#include "server_http.h"

#include "http_connection.h"
#include "main_stages.h"
#include "net_address.h"
#include "ranking_cache.h"
#include "rate_limit.h"
#include "run_request.h"
#include "site_files.h"
#include "stage_request.h"
#include "verify_pool.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;

std::int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;  // truncating division
}

std::string utc_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(dump(body), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& error) {
  answer(res, status, json{{"error", error}});
}

// At most `running` replays at once, and at most `waiting` more waiting for a turn.
class VerifyGate {
 public:
  VerifyGate(std::int64_t running, std::int64_t waiting) : max_running_(running), max_waiting_(waiting) {}
  // False at once when the queue is full.
  bool enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ >= max_running_) {
      if (waiting_ >= max_waiting_) return false;
      ++waiting_;
      cond_.wait(lock, [&] { return running_ < max_running_; });
      --waiting_;
    }
    ++running_;
    return true;
  }
  void leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    cond_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::int64_t running_ = 0, waiting_ = 0;
  const std::int64_t max_running_, max_waiting_;
};

// An idle connection between two requests is closed after this.
constexpr std::int64_t KEEP_ALIVE_MS = 5000;

constexpr const char* BODY_TOO_LARGE = "the recording is larger than the server takes";

// The key a client's runs are counted under: an IPv6 client by its /64.
std::string client_key(const std::string& address) {
  NetAddress a{};
  return net_parse_address(address, &a) ? net_client_key(a) : address;
}

struct Service {
  const ServerOptions* options;
  Store* store;
  MainStages main;  // loaded once at start: every main run is checked against these
  VerifyGate gate;
  VerifyPool pool;
  std::mutex cache_mutex;
  RankingCache cache;
  std::mutex rate_mutex;
  RateLimiter rate;
  RateLimiter stage_rate;  // by "address A" and by "name N", under rate_mutex
};

int store_http_status(StoreStatus st) {
  return st == STORE_NOT_FOUND ? 404 : st == STORE_UNAVAILABLE ? 503 : 500;
}

void store_refuse(Service* s, httplib::Response& res, StoreStatus st) {
  std::fprintf(stderr, "zelq-block-server: database: %s\n", s->store->last_error().c_str());
  if (st == STORE_UNAVAILABLE) res.set_header("Retry-After", "5");
  refuse(res, store_http_status(st), st == STORE_UNAVAILABLE ? "the database cannot be reached; try again soon"
                                                             : "the database refused the request");
}

// Whether a page at origin may send runs: by default only a page of this server itself
// (--public-origin, else the Host it was reached by, behind HTTPS too), else the
// --allow-origin list. Always the whole origin: a longer name that starts alike is another site.
bool origin_allowed(const Service* s, const httplib::Request& req, const std::string& origin) {
  if (s->options->allow_origins.empty()) {
    if (!s->options->public_origin.empty()) return origin == s->options->public_origin;
    const std::string host = req.get_header_value("Host");
    return origin == "http://" + host || origin == "https://" + host;
  }
  for (const std::string& o : s->options->allow_origins) {
    if (o == origin || o == "*") return true;
  }
  return false;
}

// Answers the POST's refusals that need no replay; false when it has answered.
bool post_precheck(Service* s, const httplib::Request& req, const std::string& body, httplib::Response& res,
                   std::string* name) {
  if (static_cast<std::int64_t>(body.size()) > s->options->limits.max_body_bytes) {
    refuse(res, 413, BODY_TOO_LARGE);
    return false;
  }
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    if (!origin_allowed(s, req, origin)) {
      refuse(res, 403, "runs are not taken from pages at " + origin);
      // The page may read why; nothing was taken, and the answer tells it nothing else.
      res.set_header("Access-Control-Allow-Origin", "*");
      return false;
    }
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
  }
  std::int64_t wait_s = 0;
  const std::string client = client_key(req.remote_addr);
  // Several servers on one PostgreSQL share its counts; otherwise this server counts.
  const StoreStatus counted =
      s->rate.per_minute > 0 ? s->store->take_rate(client, s->rate.per_minute, &wait_s) : STORE_OK;
  if (counted == STORE_NOT_FOUND) {
    std::lock_guard<std::mutex> lock(s->rate_mutex);
    wait_s = rate_limit_take(&s->rate, client, monotonic_ms());
  } else if (counted != STORE_OK) {
    store_refuse(s, res, counted);
    return false;
  }
  if (wait_s > 0) {
    res.set_header("Retry-After", std::to_string(wait_s));
    refuse(res, 429, "too many runs from this address; try again in " + std::to_string(wait_s) + " s");
    return false;
  }
  std::string error;
  if (!run_name_check(req.get_param_value("name"), name, &error)) {
    answer(res, 422, json{{"error", error}, {"field", "name"}});  // the page asks for another
    return false;
  }
  std::int64_t ticks = 0;
  if (!run_text_check(body, s->options->limits.max_ticks, &ticks, &error)) {
    refuse(res, 422, error);
    return false;
  }
  return true;
}

// What the replay found, as the answer to a refused run; false when the run may be stored.
bool verdict_refuses(const Service* s, const VerifyResult& r, httplib::Response& res) {
  if (r.outcome == VERIFY_OVER_BUDGET) {
    refuse(res, 422, "the replay took more than " + std::to_string(s->options->limits.cpu_seconds) +
                         " s of CPU time");
    return true;
  }
  if (r.outcome == VERIFY_TOO_SLOW) {
    // The run may be good: the machine was too busy to finish it in time.
    res.set_header("Retry-After", "10");
    refuse(res, 503, "the server was too busy to finish replaying this run; try again soon");
    return true;
  }
  if (r.outcome == VERIFY_LOST) {
    // Its process died before the verdict (killed, or a fault of the machine): the run
    // may be good, and is sent to a fresh process when it comes again.
    std::fprintf(stderr, "zelq-block-server: replay: %s\n", r.error.c_str());
    res.set_header("Retry-After", "2");
    refuse(res, 503, "the replay of this run was cut short; try again soon");
    return true;
  }
  if (r.outcome == VERIFY_BROKEN) {
    std::fprintf(stderr, "zelq-block-server: replay: %s\n", r.error.c_str());
    refuse(res, 500, "the run could not be replayed here");
    return true;
  }
  const RunVerdict& v = r.verdict;
  // A set's runs are refused before anything else the replay says of them: no folder
  // would let this server check one.
  if (v.stages == "set") {
    refuse(res, 422, "runs on a stage set are not ranked: send runs on the main stages or a stage code");
    return true;
  }
  if (v.status == RUN_VERIFY_MISMATCH) {
    answer(res, 422, json{{"error", "the run does not replay to what its last line claims"},
                          {"claimed_score", v.claimed_score}, {"score", v.score},
                          {"claimed_ticks", v.claimed_ticks}, {"ticks", v.ticks}});
    return true;
  }
  if (v.status != RUN_VERIFY_OK) {
    refuse(res, 422, v.error.empty() ? "the run cannot be replayed" : v.error);
    return true;
  }
  if (v.stages != "main" && v.stages != "code") {
    refuse(res, 422, "the run names no stages this server knows");
    return true;
  }
  if (v.score <= 0) {
    refuse(res, 422, "the run scores nothing: runs that score are ranked");
    return true;
  }
  return false;
}

// A good replay that one route does not take (a stage needs a clearing run on its code):
// answers it and returns true.
using RunRefusal = bool (*)(const RunVerdict& v, httplib::Response& res);

// Replays body and stores it under name, as every run is taken; refusal (when given)
// answers a run the replay found good before it is stored. False when it has answered.
bool replay_and_store(Service* s, const std::string& body, const std::string& name, RunRefusal refusal,
                      httplib::Response& res, RunVerdict* verdict, StoreNewRun* run, StoreAdded* added) {
  if (!s->gate.enter()) {
    res.set_header("Retry-After", "2");
    refuse(res, 503, "the server is busy replaying other runs; try again soon");
    return false;
  }
  const VerifyResult r = s->pool.verify(body);
  s->gate.leave();
  if (verdict_refuses(s, r, res)) return false;
  const RunVerdict& v = r.verdict;
  if (refusal != nullptr && refusal(v, res)) return false;
  *run = StoreNewRun{v.stages == "main" ? main_stages_key(s->main.digest) : "code:" + v.code, name, v.score, v.stage,
                     v.ticks, v.draws, v.ending, run_text_kept(body), store_recording_key(body), v.score_tick,
                     v.play_digest};
  const StoreStatus st = s->store->add_run(*run, added);
  if (st != STORE_OK) {
    store_refuse(s, res, st);
    return false;
  }
  if (added->copied) {
    answer(res, 409, json{{"error", "the same play as run " + std::to_string(added->id) + " of " + added->name +
                                        ", sent before: only its first sender is ranked"},
                          {"id", added->id}});
    return false;
  }
  if (!added->existed) {
    std::lock_guard<std::mutex> lock(s->cache_mutex);
    ranking_cache_drop(&s->cache);
  }
  *verdict = v;
  return true;
}

void post_run(Service* s, const httplib::Request& req, const std::string& body, httplib::Response& res) {
  std::string name;
  if (!post_precheck(s, req, body, res, &name)) return;
  RunVerdict v{};
  StoreNewRun run{};
  StoreAdded added{};
  if (!replay_and_store(s, body, name, nullptr, res, &v, &run, &added)) return;
  // The same recording again is told what was stored, as when it was first taken.
  const bool main = v.stages == "main";
  json told{{"id", added.id},   {"score", added.score}, {"stage", added.stage}, {"rank", added.rank},
            {"draws", v.draws}, {"stages", main ? "main" : run.stages}, {"name", added.name}};
  if (main) told["digest"] = s->main.digest;
  answer(res, added.existed ? 200 : 201, told);
}

json stage_json(const StoreStage& st) {
  const json best =
      st.best_id > 0 ? json{{"id", st.best_id}, {"name", st.best_name}, {"score", st.best_score}} : json(nullptr);
  return json{{"code", st.code},   {"title", st.title},     {"author", st.author}, {"date", utc_text(st.created)},
              {"plays", st.plays}, {"players", st.players}, {"best", best}};
}

// Only a run that reaches its stage code's ending publishes the stage.
bool stage_run_refused(const RunVerdict& v, httplib::Response& res) {
  if (v.stages != "code") {
    refuse(res, 422, "a stage is published with a run on its stage code (# stages code CODE)");
    return true;
  }
  if (!v.ending) {
    refuse(res, 422, "the run does not clear the stage");
    return true;
  }
  return false;
}

// The limit on publishing, taken before the replay it would cost: the address first, then
// the name, so that neither can publish past it by changing the other.
bool stage_rate_refuses(Service* s, const httplib::Request& req, const std::string& name, httplib::Response& res) {
  std::int64_t wait_s = 0;
  const char* who = "address";
  {
    std::lock_guard<std::mutex> lock(s->rate_mutex);
    const std::int64_t now = monotonic_ms();
    wait_s = rate_limit_take(&s->stage_rate, "address " + client_key(req.remote_addr), now);
    if (wait_s == 0) {
      who = "name";
      wait_s = rate_limit_take(&s->stage_rate, "name " + name, now);
    }
  }
  if (wait_s == 0) return false;
  res.set_header("Retry-After", std::to_string(wait_s));
  refuse(res, 429, std::string("too many stages published from this ") + who + "; try again in " +
                       std::to_string(wait_s) + " s");
  return true;
}

void post_stage(Service* s, const httplib::Request& req, const std::string& body, httplib::Response& res) {
  std::string name;
  if (!post_precheck(s, req, body, res, &name)) return;
  std::string title, error;
  if (!stage_title_check(req.get_param_value("title"), &title, &error)) {
    answer(res, 422, json{{"error", error}, {"field", "title"}});
    return;
  }
  if (stage_rate_refuses(s, req, name, res)) return;
  RunVerdict v{};
  StoreNewRun run{};
  StoreAdded added{};
  if (!replay_and_store(s, body, name, stage_run_refused, res, &v, &run, &added)) return;
  StoreStage stage{};
  bool existed = false;
  StoreStatus st = STORE_OK;
  if (added.existed && added.name != name) {
    // Another player's stored run, fetched and sent again: the server has not seen this
    // sender clear the stage, so it makes no author of them. A stage published before is
    // shown as it was, as to anyone who publishes it again.
    st = s->store->stage(v.code, &stage);
    if (st == STORE_NOT_FOUND) {
      answer(res, 409, json{{"error", "the run is run " + std::to_string(added.id) + " of " + added.name +
                                          ", sent before: only its sender publishes a stage with it"},
                            {"id", added.id}});
      return;
    }
    existed = true;
  } else {
    st = s->store->add_stage(v.code, title, name, added.id, &stage, &existed);
  }
  if (st != STORE_OK) {
    store_refuse(s, res, st);
    return;
  }
  json out{{"stage", stage_json(stage)},
           {"published", !existed},
           {"run", json{{"id", added.id}, {"score", added.score}, {"rank", added.rank}, {"name", added.name}}}};
  if (existed) out["note"] = "this stage was published before: it keeps its first title and author";
  answer(res, existed ? 200 : 201, out);
}

json entry_json(const StoreEntry& e) {
  return json{{"rank", e.rank},   {"id", e.id},       {"name", e.name},
              {"score", e.score}, {"draws", e.draws}, {"stage", e.stage},
              {"ticks", e.ticks}, {"ending", e.ending}, {"date", utc_text(e.created)}};
}

void get_ranking(Service* s, const httplib::Request& req, httplib::Response& res) {
  RankingQuery q;
  std::string error;
  if (!ranking_query_parse(req.get_param_value("stages"), req.get_param_value("limit"), &q, &error)) {
    refuse(res, 422, error);
    return;
  }
  // The main ranking of the stages this server runs, or of other stages by their digest:
  // runs checked against other data are ranked apart, never beside these.
  const std::string digest = req.has_param("digest") ? req.get_param_value("digest") : s->main.digest;
  const bool main = q.stages == "main";
  if (!main && req.has_param("digest")) {
    refuse(res, 422, "digest is for the main ranking: a stage code names its stage");
    return;
  }
  if (main && !main_stages_is_digest(digest) && digest != MAIN_STAGES_UNKNOWN) {
    refuse(res, 422, std::string("digest is 16 hex digits, or ") + MAIN_STAGES_UNKNOWN);
    return;
  }
  const std::string stages = main ? main_stages_key(digest) : q.stages;
  const std::string key = stages + "\n" + std::to_string(q.limit);
  std::string body;
  RankingCacheLook look;
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(s->cache_mutex);
    look = ranking_cache_look(&s->cache, key, monotonic_ms(), &body);
    generation = s->cache.generation;
  }
  if (look == RANKING_CACHE_READ) {
    std::vector<StoreEntry> entries;
    const StoreStatus st = s->store->ranking(stages, q.limit, &entries);
    if (st != STORE_OK) {
      {
        std::lock_guard<std::mutex> lock(s->cache_mutex);
        ranking_cache_give_up(&s->cache, key);
      }
      store_refuse(s, res, st);
      return;
    }
    json list = json::array();
    for (const StoreEntry& e : entries) list.push_back(entry_json(e));
    json ranked{{"stages", q.stages}, {"ranking", list}};
    if (main) ranked["digest"] = digest;
    body = dump(ranked);
    std::lock_guard<std::mutex> lock(s->cache_mutex);
    ranking_cache_keep(&s->cache, key, body, generation, monotonic_ms());
  }
  res.status = 200;
  res.set_content(body, "application/json");
}

void get_stages(Service* s, const httplib::Request& req, httplib::Response& res) {
  GalleryQuery q;
  std::string error;
  if (!gallery_query_parse(req.get_param_value("sort"), req.get_param_value("limit"), req.get_param_value("after"),
                           &q, &error)) {
    refuse(res, 422, error);
    return;
  }
  std::vector<StoreStage> stages;
  // One more than the page: whether another page follows.
  const StoreStatus st = s->store->stages(q.sort, q.after, q.limit + 1, &stages);
  if (st != STORE_OK) {
    store_refuse(s, res, st);
    return;
  }
  const bool more = static_cast<int>(stages.size()) > q.limit;
  if (more) stages.pop_back();
  json list = json::array();
  for (const StoreStage& stage : stages) list.push_back(stage_json(stage));
  answer(res, 200, json{{"stages", list}, {"next", more ? json(stage_cursor(q.sort, stages.back())) : json(nullptr)}});
}

// A stage page shows its ranking's head.
constexpr int STAGE_TOP = 10;

void get_stage(Service* s, const httplib::Request& req, httplib::Response& res) {
  std::string code;
  StoreStage stage{};
  StoreStatus st = stage_code_canonical(req.matches[1].str(), &code) ? s->store->stage(code, &stage) : STORE_NOT_FOUND;
  std::vector<StoreEntry> top;
  if (st == STORE_OK) st = s->store->ranking("code:" + code, STAGE_TOP, &top);
  if (st == STORE_NOT_FOUND) {
    refuse(res, 404, "no stage of that code is published");
    return;
  }
  if (st != STORE_OK) {
    store_refuse(s, res, st);
    return;
  }
  json list = json::array();
  for (const StoreEntry& e : top) list.push_back(entry_json(e));
  answer(res, 200, json{{"stage", stage_json(stage)}, {"ranking", list}});
}

void get_run(Service* s, const httplib::Request& req, httplib::Response& res) {
  std::int64_t id = 0;
  try {
    id = std::stoll(req.matches[1].str());
  } catch (const std::exception&) {
    refuse(res, 404, "no such run");
    return;
  }
  std::string text;
  const StoreStatus st = s->store->run_text(id, &text);
  if (st == STORE_NOT_FOUND) {
    refuse(res, 404, "no such run");
  } else if (st != STORE_OK) {
    store_refuse(s, res, st);
  } else {
    res.status = 200;
    res.set_content(text, "text/plain; charset=utf-8");
  }
}

void get_health(Service* s, httplib::Response& res) {
  const StoreStatus st = s->store->health();
  if (st != STORE_OK) {
    store_refuse(s, res, st);
    return;
  }
  answer(res, 200, json{{"ok", true}});
}

// The checks made before any body is read, each on the headers alone. True when it has
// answered; a body left unread then ends the connection after the answer.
bool door_refuses(const Service* s, const httplib::Request& req, httplib::Response& res) {
  const std::size_t lengths = req.get_header_value_count("Content-Length");
  const std::size_t codings = req.get_header_value_count("Transfer-Encoding");
  ConnectionState* conn = connection_current();
  // A body left unread ends the connection after the answer; kept open only once read whole.
  if (conn != nullptr) conn->close = lengths > 0 || codings > 0;
  // Two lengths, or a length beside chunks, are read one way here and another by a proxy in
  // front: a second request could hide in the first one's body.
  if (lengths > 1 || (lengths > 0 && codings > 0) || codings > 1 ||
      (codings == 1 && strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0)) {
    refuse(res, 400, "the request's length is not given one clear way");
    return true;
  }
  const std::string length = req.get_header_value("Content-Length");
  const bool digits =
      !length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos;
  if (lengths == 1 && !digits) {
    refuse(res, 400, "a malformed request");
    return true;
  }
  const bool has_body = codings > 0 || (lengths == 1 && std::stoll(length) > 0);
  if (!has_body && conn != nullptr) conn->close = false;
  // A compressed body's size is known only once it is unpacked: none is taken.
  if (req.has_header("Content-Encoding")) {
    refuse(res, 415, "a recording is sent as it is, not compressed (Content-Encoding)");
    return true;
  }
  if (!has_body) return false;
  if (req.method != "POST" || (req.path != "/api/runs" && req.path != "/api/stages")) {
    refuse(res, 404, "nothing here takes a body");
    return true;
  }
  if (req.is_multipart_form_data()) {
    refuse(res, 415, "a recording is sent as the body itself, not as a form");
    return true;
  }
  if (lengths == 1 && std::stoll(length) > s->options->limits.max_body_bytes) {
    refuse(res, 413, BODY_TOO_LARGE);
    return true;
  }
  return false;
}

using PostHandler = void (*)(Service* s, const httplib::Request& req, const std::string& body,
                             httplib::Response& res);

// A POST's body, read as it comes whatever its type, and no further than the limit.
void post_reading(Service* s, const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader, PostHandler handle) {
  std::string body;
  bool too_large = false;
  const std::size_t max = static_cast<std::size_t>(s->options->limits.max_body_bytes);
  const bool read = reader([&](const char* data, std::size_t n) {
    if (body.size() + n > max) {
      too_large = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  ConnectionState* conn = connection_current();
  if (!read) {
    const bool late = conn != nullptr && conn->timed_out;
    refuse(res, too_large ? 413 : late ? 408 : 400,
           too_large ? BODY_TOO_LARGE : late ? "the request took too long to arrive" : "a malformed request");
    return;
  }
  if (conn != nullptr) conn->close = false;  // the body is read whole: the next request may follow
  handle(s, req, body, res);
}

// Printable text for the log: control characters are shown as '?'.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

// Replays stored runs, a batch at a time as fetch gives them, and hands each verdict to
// keep. Ends early, saying why, when the database fails or the machine cannot replay now:
// the runs left are replayed at the next start. Returns how many were replayed.
template <typename Fetch, typename Keep>
std::int64_t replay_stored(Service* s, const char* what, Fetch fetch, Keep keep) {
  constexpr int BATCH = 64;
  std::int64_t done = 0;
  for (;;) {
    std::vector<StoreUnkeyed> runs;
    StoreStatus st = fetch(BATCH, &runs);
    if (st != STORE_OK || runs.empty()) {
      if (st != STORE_OK) std::fprintf(stderr, "zelq-block-server: database: %s\n", s->store->last_error().c_str());
      return done;
    }
    for (const StoreUnkeyed& u : runs) {
      const VerifyResult r = s->pool.verify(u.recording);
      if (r.outcome == VERIFY_TOO_SLOW || r.outcome == VERIFY_BROKEN || r.outcome == VERIFY_LOST) {
        // The machine, not the run.
        std::fprintf(stderr, "zelq-block-server: run %lld could not be replayed now (%s); runs stored before %s "
                     "are looked at again at the next start\n", static_cast<long long>(u.id),
                     r.error.empty() ? "too slow" : r.error.c_str(), what);
        return done;
      }
      st = keep(u, r.outcome == VERIFY_DONE && r.verdict.status == RUN_VERIFY_OK, r.verdict);
      if (st != STORE_OK && st != STORE_NOT_FOUND) {
        std::fprintf(stderr, "zelq-block-server: database: %s\n", s->store->last_error().c_str());
        return done;
      }
      ++done;
    }
  }
}

// Gives every run stored before plays were kept its play, by one replay each: a copy of
// it is then known like a copy of any other. A run that no longer replays gets an empty
// play, which matches none.
void key_stored_runs(Service* s) {
  const std::int64_t done = replay_stored(
      s, "plays were kept", [s](int n, std::vector<StoreUnkeyed>* runs) { return s->store->unkeyed(n, runs); },
      [s](const StoreUnkeyed& u, bool replayed, const RunVerdict& v) {
        if (!replayed) std::fprintf(stderr, "zelq-block-server: run %lld no longer replays\n", static_cast<long long>(u.id));
        return s->store->set_play(u.id, replayed ? v.score_tick : 0, replayed ? v.play_digest : "");
      });
  if (done > 0) std::fprintf(stderr, "zelq-block-server: replayed %lld stored runs for their plays\n", static_cast<long long>(done));
}

// Ranks the main runs stored before the digest of their stages was kept, by one replay
// each on the stages loaded at start: a run that gives the very score and length it was
// stored with joins their ranking; any other was checked against stages not loaded now,
// and is ranked apart (MAIN_STAGES_UNKNOWN), still stored and served. Those are tried
// again at every start, so a server started once on the wrong data loses no run's place
// for good: only these older runs can be unknown, and their number never grows.
void date_stored_runs(Service* s) {
  for (const bool undated : {true, false}) {
    const std::string key = undated ? std::string(MAIN_STAGES_UNDATED) : main_stages_key(MAIN_STAGES_UNKNOWN);
    std::int64_t kept = 0, after_id = 0;
    const std::int64_t done = replay_stored(
        s, "the stages' digest was kept",
        [s, &key, &after_id](int n, std::vector<StoreUnkeyed>* runs) {
          const StoreStatus st = s->store->of_stages(key, after_id, n, runs);
          if (st == STORE_OK && !runs->empty()) after_id = runs->back().id;
          return st;
        },
        [s, undated, &kept](const StoreUnkeyed& u, bool replayed, const RunVerdict& v) {
          const bool same = replayed && v.stages == "main" && v.score == u.score && v.ticks == u.ticks;
          kept += same ? 1 : 0;
          if (!same && !undated) return STORE_OK;  // still unknown: left as it is
          return s->store->set_stages(u.id, main_stages_key(same ? s->main.digest : MAIN_STAGES_UNKNOWN));
        });
    if (done > 0) {
      std::fprintf(stderr, "zelq-block-server: replayed %lld runs ranked as %s: %lld now ranked under stages %s, "
                   "the rest under %s\n", static_cast<long long>(done), key.c_str(), static_cast<long long>(kept),
                   s->main.digest.c_str(), MAIN_STAGES_UNKNOWN);
    }
  }
}

// Set as each request is routed, read by the log line.
thread_local std::int64_t request_start_ms = 0;

void log_request(const httplib::Request& req, const httplib::Response& res) {
  const std::int64_t start = request_start_ms;
  const std::int64_t ms = start > 0 ? monotonic_ms() - start : 0;
  request_start_ms = 0;
  const ConnectionState* conn = connection_current();
  const std::string& address = req.remote_addr.empty() && conn != nullptr ? conn->peer : req.remote_addr;
  // An answer the client stopped taking is not logged as if it arrived.
  const char* cut = conn != nullptr && conn->answer_cut ? " cut" : "";
  std::fprintf(stderr, "%s %s %s %s %d%s %lldms\n", utc_text(std::time(nullptr)).c_str(), printable(address).c_str(),
               printable(req.method).c_str(), printable(req.path).c_str(), res.status, cut, static_cast<long long>(ms));
}

// Waits for SIGTERM or SIGINT (blocked in every thread) and stops the server, which
// then finishes the requests in flight.
void wait_for_stop(httplib::Server* server, sigset_t signals) {
  int sig = 0;
  sigwait(&signals, &sig);
  std::fprintf(stderr, "zelq-block-server: stopping (signal %d)\n", sig);
  server->stop();
}

}  // namespace

int server_serve(const ServerOptions& options, Store* store, const std::string& data_dir) {
  const ServerLimits& limits = options.limits;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // The stages are read here and never again: a file edited under a running server
  // changes no verdict until the next start.
  const MainStages main = main_stages_load(data_dir);
  std::fprintf(stderr, "zelq-block-server: main runs are checked and ranked against stages %s, read from %s/data\n",
               main.digest.c_str(), data_dir.c_str());
  Service service{&options, store, main,
                  VerifyGate(limits.verify_jobs > 0 ? limits.verify_jobs : std::max(1L, cores), limits.verify_queue),
                  VerifyPool({main_stages_text(main), limits.max_ticks, limits.cpu_seconds, limits.worker_runs}),
                  {}, RankingCache{limits.cache_ms, {}, 0}, {}, RateLimiter{limits.posts_per_minute, {}},
                  RateLimiter{limits.stages_per_hour, {}, 3600 * 1000}};
  Service* s = &service;
  key_stored_runs(s);
  date_stored_runs(s);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const ConnectionLimits connection_limits{limits.read_timeout_ms,          limits.write_timeout_ms,
                                           limits.request_timeout_ms,       KEEP_ALIVE_MS,
                                           limits.max_header_bytes,         limits.max_header_lines,
                                           limits.connections_per_address};
  GuardedServer server(connection_limits, options.trusted_proxies);
  const std::size_t threads = static_cast<std::size_t>(limits.max_connections);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(static_cast<std::size_t>(limits.max_body_bytes));
  server.set_read_timeout(limits.read_timeout_ms / 1000, (limits.read_timeout_ms % 1000) * 1000);
  server.set_write_timeout(limits.write_timeout_ms / 1000, (limits.write_timeout_ms % 1000) * 1000);
  server.set_keep_alive_timeout(KEEP_ALIVE_MS / 1000);
  // An answer goes out as headers and body in two writes: without this, the client's
  // delayed acknowledgement holds the second back by tens of milliseconds.
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([s](const httplib::Request& req, httplib::Response& res) {
    request_start_ms = monotonic_ms();
    return door_refuses(s, req, res) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that waits for 100 Continue hears a refusal instead, and never sends the body.
  server.set_expect_100_continue_handler([s](const httplib::Request& req, httplib::Response& res) {
    return door_refuses(s, req, res) ? res.status : 100;
  });
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "GET" || req.method == "HEAD") res.set_header("Access-Control-Allow-Origin", "*");
    const ConnectionState* conn = connection_current();
    if (conn != nullptr && conn->close) {
      res.headers.erase("Keep-Alive");
      res.headers.erase("Connection");
      res.set_header("Connection", "close");
    }
  });
  server.set_logger(log_request);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The parser's own 400: what follows on the connection cannot be told from the
    // request's remains, so the connection ends. For a head it could not finish, say why.
    ConnectionState* conn = connection_current();
    if (conn != nullptr && res.status == 400 && res.body.empty()) conn->close = true;
    if (conn != nullptr && res.status == 400 && conn->head_too_large) {
      refuse(res, 431, HEAD_TOO_LARGE);
      return;
    }
    if (conn != nullptr && res.status == 400 && conn->timed_out) {
      refuse(res, 408, "the request took too long to arrive");
      return;
    }
    if (!res.body.empty()) return;
    const char* what = res.status == 413   ? BODY_TOO_LARGE
                       : res.status == 404 ? "nothing here"
                       : res.status == 400 ? "a malformed request"
                                           : "the request cannot be served";
    refuse(res, res.status, what);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    refuse(res, 500, "the request could not be served");
  });

  server.Post("/api/runs", [s](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) { post_reading(s, req, res, reader, post_run); });
  server.Post("/api/stages",
              [s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                post_reading(s, req, res, reader, post_stage);
              });
  const auto preflight = [s](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = req.get_header_value("Origin");
    if (!origin_allowed(s, req, origin)) {
      refuse(res, 403, "runs are not taken from pages at " + origin);
      return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Vary", "Origin");
  };
  server.Options("/api/runs", preflight);
  server.Options("/api/stages", preflight);
  server.Get("/api/stages", [s](const httplib::Request& req, httplib::Response& res) { get_stages(s, req, res); });
  // A code is at most 24 lines of 8 digits and their 23 dots.
  server.Get(R"(/api/stages/([0-9.]{1,215}))",
             [s](const httplib::Request& req, httplib::Response& res) { get_stage(s, req, res); });
  server.Get("/api/ranking", [s](const httplib::Request& req, httplib::Response& res) { get_ranking(s, req, res); });
  server.Get(R"(/api/runs/(\d{1,18}))", [s](const httplib::Request& req, httplib::Response& res) { get_run(s, req, res); });
  server.Get("/healthz", [s](const httplib::Request&, httplib::Response& res) { get_health(s, res); });
  // The page's files last, after every route: each is sent as web/build wrote it.
  if (!options.site.empty() && !site_files_mount(server, options.site)) {
    std::fprintf(stderr, "zelq-block-server: --site %s is not a folder\n", options.site.c_str());
    return 2;
  }

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "zelq-block-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  const bool v6 = options.host.find(':') != std::string::npos;
  std::printf("listening on %s%s%s:%d\n", v6 ? "[" : "", options.host.c_str(), v6 ? "]" : "", port);
  std::fflush(stdout);

  std::thread stopper(wait_for_stop, &server, signals);
  stopper.detach();
  const bool ok = server.listen_after_bind();
  return ok ? 0 : 1;
}
