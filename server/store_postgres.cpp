// The store in PostgreSQL, shared by any number of server processes. Every statement
// goes through PQexecParams with its values as parameters. A lost connection is a normal
// path: the request gets STORE_UNAVAILABLE and the next one connects again.
#include "store.h"

#include "rate_limit.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int POOL_SIZE = 8;
// Every process takes this lock while it brings the schema up to date.
constexpr const char* MIGRATION_LOCK = "7423901";

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A database that stops answering (stopped, or a network gone quiet) must cost a request
// a bounded wait and a 503, never a worker for good. Every connection asks the server for
// a statement_timeout and TCP keepalives, and gives up connecting after connect_timeout;
// a server that cannot even cancel a statement is left by this side after ANSWER_WAIT.
// Settings in the operator's URL take precedence.
constexpr const char* CONNECT_TIMEOUT_S = "5";
constexpr int STATEMENT_TIMEOUT_MS = 10000;
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(STATEMENT_TIMEOUT_MS + 5000);
const std::string SESSION_OPTIONS = "-c statement_timeout=" + std::to_string(STATEMENT_TIMEOUT_MS);
using Clock = std::chrono::steady_clock;

PGconn* connect_to(const std::string& url) {
  const char* const keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "options", "dbname", nullptr};
  const char* const values[] = {CONNECT_TIMEOUT_S, "1", "30", "10", "3", SESSION_OPTIONS.c_str(), url.c_str(), nullptr};
  PGconn* c = PQconnectdbParams(keys, values, 1);
  // Nonblocking: a large recording sent to a database that reads nothing waits in run's
  // poll, under its deadline, not in a blocking write.
  if (PQstatus(c) == CONNECTION_OK) PQsetnonblocking(c, 1);
  return c;
}

// Waits until the connection's socket is ready for events or until passes. False when
// the time is up.
bool wait_socket(PGconn* c, short events, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{PQsocket(c), events, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n != 0) return true;  // ready, or an error libpq reports on its next call
  }
}

// The connection is given up: libpq sees the end of it at once and calls it broken, so
// the request answers STORE_UNAVAILABLE and the pool drops it.
void cut(PGconn* c) {
  shutdown(PQsocket(c), SHUT_RDWR);
  PQconsumeInput(c);
}

// One statement, its answer waited for at most ANSWER_WAIT. A null result (a failed send,
// or no answer in time) reads as an error, with the connection's message.
Result run(PGconn* conn, const char* sql, std::initializer_list<std::string> params) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  const Clock::time_point until = Clock::now() + ANSWER_WAIT;
  if (!PQsendQueryParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
    return Result(nullptr);
  }
  int flushed;
  while ((flushed = PQflush(conn)) == 1) {
    if (!wait_socket(conn, POLLIN | POLLOUT, until) || !PQconsumeInput(conn)) {
      cut(conn);
      return Result(nullptr);
    }
  }
  if (flushed < 0) return Result(nullptr);
  Result last;
  for (;;) {
    while (PQisBusy(conn)) {
      if (!wait_socket(conn, POLLIN, until) || !PQconsumeInput(conn)) {
        cut(conn);
        return Result(nullptr);
      }
    }
    PGresult* next = PQgetResult(conn);
    if (next == nullptr) return last;
    last.reset(next);
  }
}

bool ok(const Result& r) {
  const ExecStatusType st = PQresultStatus(r.get());
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

std::int64_t int_at(const Result& r, int row, int col) {
  return std::strtoll(PQgetvalue(r.get(), row, col), nullptr, 10);
}
std::string text_at(const Result& r, int row, int col) {
  return std::string(PQgetvalue(r.get(), row, col), static_cast<std::size_t>(PQgetlength(r.get(), row, col)));
}

constexpr const char* ENTRY_COLUMNS = "id, stages, name, score, stage, ticks, draws, ending, created";

StoreEntry entry_from(const Result& r, int row) {
  StoreEntry e{};
  e.id = int_at(r, row, 0);
  e.stages = text_at(r, row, 1);
  e.name = text_at(r, row, 2);
  e.score = int_at(r, row, 3);
  e.stage = int_at(r, row, 4);
  e.ticks = int_at(r, row, 5);
  e.draws = int_at(r, row, 6);
  e.ending = PQgetvalue(r.get(), row, 7)[0] == 't';
  e.created = int_at(r, row, 8);
  return e;
}

// The columns of STORE_STAGE_BY_CODE and STORE_STAGE_PAGES; a NULL best reads as 0 and "".
StoreStage stage_from(const Result& r, int row) {
  return StoreStage{int_at(r, row, 0), text_at(r, row, 1), text_at(r, row, 2), text_at(r, row, 3),
                    int_at(r, row, 4), int_at(r, row, 5),  int_at(r, row, 6),  int_at(r, row, 7),
                    text_at(r, row, 8), int_at(r, row, 9)};
}

constexpr const char* RANK_SQL =
    "SELECT 1 + COUNT(*) FROM runs WHERE stages = $1 AND (score > $2 OR (score = $2 AND"
    " (ticks < $3 OR (ticks = $3 AND id < $4))))";

// Takes one run from the bucket of $1 ($2 runs a minute): a new bucket is full less the
// run taken. Every SET reads the row as it was, so the refilled credit is spelled out in
// each. Answers whether the run was taken, the credit left and the database's time.
#define ZELQ_REFILLED                                                                        \
  "LEAST($2::bigint * 60000, b.credit + LEAST(60000, GREATEST(0, EXCLUDED.last_ms - b.last_ms))" \
  " * $2::bigint)"
constexpr const char* RATE_TAKE_SQL =
    "INSERT INTO rate_buckets AS b (address, credit, last_ms, taken)"
    " VALUES ($1, $2::bigint * 60000 - 60000, (extract(epoch FROM clock_timestamp()) * 1000)::bigint, true)"
    " ON CONFLICT (address) DO UPDATE SET"
    " taken = " ZELQ_REFILLED " >= 60000,"
    " credit = " ZELQ_REFILLED " - CASE WHEN " ZELQ_REFILLED " >= 60000 THEN 60000 ELSE 0 END,"
    " last_ms = GREATEST(b.last_ms, EXCLUDED.last_ms)"
    " RETURNING taken, credit, last_ms";
#undef ZELQ_REFILLED

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {}
  ~PostgresStore() override {
    for (PGconn* c : idle_) PQfinish(c);
  }

  bool migrate(std::string* error) {
    Lease lease(this);
    PGconn* c = lease.conn;
    if (c == nullptr) {
      *error = last_error();
      return false;
    }
    auto fail = [&](const char* what) {
      *error = std::string(what) + ": " + PQerrorMessage(c);
      run(c, "ROLLBACK", {});
      run(c, "SELECT pg_advisory_unlock($1::bigint)", {MIGRATION_LOCK});
      return false;
    };
    if (!ok(run(c, "SELECT pg_advisory_lock($1::bigint)", {MIGRATION_LOCK}))) return fail("cannot lock the schema");
    if (!ok(run(c, "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)", {})))
      return fail("cannot make schema_migrations");
    for (int i = 0; i < STORE_MIGRATION_COUNT; ++i) {
      const StoreMigration& m = STORE_MIGRATIONS[i];
      const std::string version = std::to_string(m.version);
      const Result seen = run(c, "SELECT 1 FROM schema_migrations WHERE version = $1", {version});
      if (!ok(seen)) return fail("cannot read schema_migrations");
      if (PQntuples(seen.get()) > 0) continue;
      // The step's own text is one of this program's constants; it takes no parameters.
      if (!ok(run(c, "BEGIN", {})) || !ok(Result(PQexec(c, m.postgres_sql))) ||
          !ok(run(c, "INSERT INTO schema_migrations (version) VALUES ($1)", {version})) ||
          !ok(run(c, "COMMIT", {})))
        return fail("cannot run a schema step");
    }
    run(c, "SELECT pg_advisory_unlock($1::bigint)", {MIGRATION_LOCK});
    return true;
  }

  StoreStatus add_run(const StoreNewRun& r, StoreAdded* out) override {
    Lease lease(this);
    PGconn* c = lease.conn;
    if (c == nullptr) return STORE_UNAVAILABLE;
    // The same play sent to two servers at once: the lock on its key makes one wait for
    // the other's commit, so it finds that run instead of storing the play twice.
    const std::string lock_id = std::to_string(static_cast<std::int64_t>(std::strtoull(r.play_key.c_str(), nullptr, 16)));
    if (!ok(run(c, "BEGIN", {}))) return fail(c);
    if (!ok(run(c, "SELECT pg_advisory_xact_lock($1::bigint)", {lock_id}))) return rollback(c);
    // The same bytes are the same run again, anything else a copy of the earliest run of that
    // play, whatever tick it scored at (a wait at the title moves the tick, not the play).
    const Result found = run(c,
                             "SELECT id, stages, score, ticks, rkey = $3, name, stage FROM runs"
                             " WHERE stages = $1 AND play_key = $2 ORDER BY rkey = $3 DESC, id LIMIT 1",
                             {r.stages, r.play_key, r.sent_key});
    if (!ok(found)) return rollback(c);
    std::int64_t id = 0, score = r.score, ticks = r.ticks, stage = r.stage;
    std::string stages = r.stages, name = r.name;
    const bool existed = PQntuples(found.get()) > 0 && PQgetvalue(found.get(), 0, 4)[0] == 't';
    if (PQntuples(found.get()) > 0 && !existed) {
      const std::int64_t original = int_at(found, 0, 0);
      if (!ok(run(c, "ROLLBACK", {}))) return fail(c);
      *out = StoreAdded{original, 0, false, true, text_at(found, 0, 5), 0, 0};
      return STORE_OK;
    }
    if (existed) {
      id = int_at(found, 0, 0);
      stages = text_at(found, 0, 1);
      score = int_at(found, 0, 2);
      ticks = int_at(found, 0, 3);
      name = text_at(found, 0, 5);
      stage = int_at(found, 0, 6);
    } else {
      const Result inserted = run(
          c,
          "INSERT INTO runs (stages, name, score, stage, ticks, draws, ending, created, rkey, recording, score_tick,"
          " play_key) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id",
          {r.stages, r.name, std::to_string(r.score), std::to_string(r.stage), std::to_string(r.ticks),
           std::to_string(r.draws), r.ending ? "true" : "false", std::to_string(std::time(nullptr)), r.sent_key,
           r.recording, std::to_string(r.score_tick), r.play_key});
      if (!ok(inserted)) return rollback(c);
      id = int_at(inserted, 0, 0);
    }
    const Result rank = run(c, RANK_SQL, {stages, std::to_string(score), std::to_string(ticks), std::to_string(id)});
    if (!ok(rank)) return rollback(c);
    if (!ok(run(c, "COMMIT", {}))) return fail(c);
    *out = StoreAdded{id, int_at(rank, 0, 0), existed, false, name, score, stage};
    return STORE_OK;
  }

  StoreStatus ranking(const std::string& stages, int limit, std::vector<StoreEntry>* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn,
                         (std::string("SELECT ") + ENTRY_COLUMNS +
                          " FROM runs WHERE stages = $1 ORDER BY score DESC, ticks, id LIMIT $2").c_str(),
                         {stages, std::to_string(limit)});
    if (!ok(r)) return fail(lease.conn);
    out->clear();
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      out->push_back(entry_from(r, i));
      out->back().rank = i + 1;
    }
    return STORE_OK;
  }

  StoreStatus run_text(std::int64_t id, std::string* recording) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn, "SELECT recording FROM runs WHERE id = $1", {std::to_string(id)});
    if (!ok(r)) return fail(lease.conn);
    if (PQntuples(r.get()) == 0) return STORE_NOT_FOUND;
    *recording = text_at(r, 0, 0);
    return STORE_OK;
  }

  StoreStatus run_entry(std::int64_t id, StoreEntry* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn, (std::string("SELECT ") + ENTRY_COLUMNS + " FROM runs WHERE id = $1").c_str(),
                         {std::to_string(id)});
    if (!ok(r)) return fail(lease.conn);
    if (PQntuples(r.get()) == 0) return STORE_NOT_FOUND;
    *out = entry_from(r, 0);
    const Result rank = run(lease.conn, RANK_SQL,
                            {out->stages, std::to_string(out->score), std::to_string(out->ticks), std::to_string(id)});
    if (!ok(rank)) return fail(lease.conn);
    out->rank = int_at(rank, 0, 0);
    return STORE_OK;
  }

  StoreStatus list(std::vector<StoreEntry>* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn, (std::string("SELECT ") + ENTRY_COLUMNS + " FROM runs ORDER BY id DESC").c_str(), {});
    if (!ok(r)) return fail(lease.conn);
    out->clear();
    for (int i = 0; i < PQntuples(r.get()); ++i) out->push_back(entry_from(r, i));
    return STORE_OK;
  }

  StoreStatus remove(std::int64_t id) override {
    return change("DELETE FROM runs WHERE id = $1", {std::to_string(id)});
  }

  StoreStatus rename(std::int64_t id, const std::string& name) override {
    return change("UPDATE runs SET name = $2 WHERE id = $1", {std::to_string(id), name});
  }

  StoreStatus health() override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    return ok(run(lease.conn, "SELECT COUNT(*) FROM schema_migrations", {})) ? STORE_OK : fail(lease.conn);
  }

  StoreStatus unkeyed(int limit, std::vector<StoreUnkeyed>* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn,
                         "SELECT id, recording, score, ticks FROM runs WHERE play_key IS NULL ORDER BY id LIMIT $1",
                         {std::to_string(limit)});
    return read_unkeyed(lease.conn, r, out);
  }

  StoreStatus of_stages(const std::string& stages, std::int64_t after_id, int limit,
                        std::vector<StoreUnkeyed>* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn,
                         "SELECT id, recording, score, ticks FROM runs WHERE stages = $1 AND id > $2 ORDER BY id LIMIT $3",
                         {stages, std::to_string(after_id), std::to_string(limit)});
    return read_unkeyed(lease.conn, r, out);
  }

  StoreStatus set_stages(std::int64_t id, const std::string& stages) override {
    return change("UPDATE runs SET stages = $2 WHERE id = $1", {std::to_string(id), stages});
  }

  StoreStatus add_stage(const std::string& code, const std::string& title, const std::string& author,
                        std::int64_t run_id, StoreStage* out, bool* existed) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    // One statement: two servers publishing the same code at once store it once.
    const Result r = run(lease.conn,
                         "INSERT INTO stages (code, title, author, created, run_id) VALUES ($1, $2, $3, $4, $5)"
                         " ON CONFLICT (code) DO NOTHING",
                         {code, title, author, std::to_string(std::time(nullptr)), std::to_string(run_id)});
    if (!ok(r)) return fail(lease.conn);
    *existed = std::atoll(PQcmdTuples(r.get())) == 0;
    return stage_on(lease.conn, code, out);
  }

  StoreStatus stage(const std::string& code, StoreStage* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    return stage_on(lease.conn, code, out);
  }

  StoreStatus stages(StoreStageSort sort, const StoreStageAfter& after, int limit,
                     std::vector<StoreStage>* out) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn, STORE_STAGE_PAGES[sort],
                         {std::to_string(after.key), std::to_string(after.id), std::to_string(limit)});
    if (!ok(r)) return fail(lease.conn);
    out->clear();
    for (int i = 0; i < PQntuples(r.get()); ++i) out->push_back(stage_from(r, i));
    return STORE_OK;
  }

  StoreStatus take_rate(const std::string& address, std::int64_t per_minute, std::int64_t* wait_s) override {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    // One statement, so servers taking from one bucket at once each see the other's take.
    // Credit is in 1/60000ths of a run, as rate_limit.h counts it; a minute refills any
    // bucket, so the product never needs more than a minute's worth.
    const Result r = run(lease.conn, RATE_TAKE_SQL, {address, std::to_string(per_minute)});
    if (!ok(r) || PQntuples(r.get()) != 1) return fail(lease.conn);
    *wait_s = text_at(r, 0, 0) == "t" ? 0 : rate_limit_wait_s(per_minute, int_at(r, 0, 1));
    // Idle buckets are full ones: dropping them keeps the table to the addresses of the
    // last minute.
    if (!ok(run(lease.conn, "DELETE FROM rate_buckets WHERE last_ms < $1::bigint - 60000 AND address <> $2",
                {text_at(r, 0, 2), address}))) {
      return fail(lease.conn);
    }
    return STORE_OK;
  }

  StoreStatus set_play(std::int64_t id, std::int64_t score_tick, const std::string& play_key) override {
    return change("UPDATE runs SET score_tick = $2, play_key = $3 WHERE id = $1",
                  {std::to_string(id), std::to_string(score_tick), play_key});
  }

  bool durable() override {
    Lease lease(this);
    if (lease.conn == nullptr) return false;
    const Result r = run(lease.conn, "SELECT current_setting('fsync'), current_setting('synchronous_commit')", {});
    return ok(r) && PQntuples(r.get()) == 1 && text_at(r, 0, 0) == "on" && text_at(r, 0, 1) != "off" &&
           text_at(r, 0, 1) != "local";
  }

  std::string last_error() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_error_;
  }

 private:
  // One connection of the pool for one operation; a broken one is dropped on return.
  struct Lease {
    explicit Lease(PostgresStore* s) : store(s), conn(s->acquire()) {}
    ~Lease() { store->release(conn); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PostgresStore* store;
    PGconn* conn;
  };

  PGconn* acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every connection busy with a database that does not answer: this request waits no
    // longer than one of theirs.
    if (!cond_.wait_for(lock, ANSWER_WAIT, [&] { return !idle_.empty() || open_ < POOL_SIZE; })) {
      last_error_ = "every connection to PostgreSQL is waiting for an answer";
      return nullptr;
    }
    if (!idle_.empty()) {
      PGconn* c = idle_.back();
      idle_.pop_back();
      return c;
    }
    ++open_;
    lock.unlock();
    PGconn* c = connect_to(url_);
    if (PQstatus(c) == CONNECTION_OK) return c;
    lock.lock();
    last_error_ = PQerrorMessage(c);
    --open_;
    cond_.notify_one();
    PQfinish(c);
    return nullptr;
  }

  void release(PGconn* c) {
    if (c == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE) {
      idle_.push_back(c);
    } else {
      PQfinish(c);
      --open_;
    }
    cond_.notify_one();
  }

  StoreStatus stage_on(PGconn* c, const std::string& code, StoreStage* out) {
    const Result r = run(c, STORE_STAGE_BY_CODE, {code});
    if (!ok(r)) return fail(c);
    if (PQntuples(r.get()) == 0) return STORE_NOT_FOUND;
    *out = stage_from(r, 0);
    return STORE_OK;
  }

  StoreStatus change(const char* sql, std::initializer_list<std::string> params) {
    Lease lease(this);
    if (lease.conn == nullptr) return STORE_UNAVAILABLE;
    const Result r = run(lease.conn, sql, params);
    if (!ok(r)) return fail(lease.conn);
    return std::atoll(PQcmdTuples(r.get())) == 0 ? STORE_NOT_FOUND : STORE_OK;
  }

  // The rows of a statement selecting id, recording, score, ticks.
  StoreStatus read_unkeyed(PGconn* c, const Result& r, std::vector<StoreUnkeyed>* out) {
    if (!ok(r)) return fail(c);
    out->clear();
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      out->push_back(StoreUnkeyed{int_at(r, i, 0), text_at(r, i, 1), int_at(r, i, 2), int_at(r, i, 3)});
    }
    return STORE_OK;
  }

  StoreStatus fail(PGconn* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_error_ = PQerrorMessage(c);
    while (!last_error_.empty() && last_error_.back() == '\n') last_error_.pop_back();
    return PQstatus(c) == CONNECTION_OK ? STORE_FAILED : STORE_UNAVAILABLE;
  }

  StoreStatus rollback(PGconn* c) {
    const StoreStatus st = fail(c);
    if (PQstatus(c) == CONNECTION_OK) run(c, "ROLLBACK", {});
    return st;
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<PGconn*> idle_;
  int open_ = 0;
  std::string last_error_;
};

}  // namespace

Store* store_postgres_open(const std::string& url, std::string* error) {
  auto* store = new PostgresStore(url);
  std::string why;
  if (!store->migrate(&why)) {
    *error = "cannot use the PostgreSQL database: " + why;
    delete store;
    return nullptr;
  }
  return store;
}
