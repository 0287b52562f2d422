// The store in one SQLite file: WAL with full sync, so a committed run survives a crash
// or a power cut. One connection writes, one statement at a time; reads go through a few
// read-only connections of their own, so a write lock held elsewhere (another server,
// the admin command, a backup) never holds up a ranking or a fetched run: WAL lets
// readers go on while someone writes.
#include "store.h"

#include "app/user_folders.h"

#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

// How long a write waits for another process's write lock before the answer is 503.
constexpr int BUSY_TIMEOUT_MS = 5000;
// Readers wait only for the rare moments WAL makes them (its recovery after a crash).
constexpr int READ_BUSY_TIMEOUT_MS = 5000;
// Enough for the server's worker threads to read at once most of the time; a reader
// that finds every connection in use waits for one.
constexpr int READ_CONNECTIONS = 4;

StoreStatus status_of(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return STORE_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
      return STORE_UNAVAILABLE;
    default:
      return STORE_FAILED;
  }
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::int64_t v) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& v) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return rc_;
    rc_ = sqlite3_step(stmt_);
    return rc_;
  }
  std::int64_t int_at(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string text_at(int col) {
    const unsigned char* text = sqlite3_column_text(stmt_, col);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text),
                                                          static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

constexpr const char* ENTRY_COLUMNS = "id, stages, name, score, stage, ticks, draws, ending, created";

StoreEntry entry_from(Statement& s) {
  StoreEntry e{};
  e.id = s.int_at(0);
  e.stages = s.text_at(1);
  e.name = s.text_at(2);
  e.score = s.int_at(3);
  e.stage = s.int_at(4);
  e.ticks = s.int_at(5);
  e.draws = s.int_at(6);
  e.ending = s.int_at(7) != 0;
  e.created = s.int_at(8);
  return e;
}

// The columns of STORE_STAGE_BY_CODE and STORE_STAGE_PAGES; a NULL best reads as 0 and "".
StoreStage stage_from(Statement& s) {
  return StoreStage{s.int_at(0), s.text_at(1), s.text_at(2), s.text_at(3), s.int_at(4), s.int_at(5),
                    s.int_at(6), s.int_at(7), s.text_at(8), s.int_at(9)};
}

// One read-only connection, used by one thread at a time.
struct ReadConnection {
  sqlite3* db = nullptr;
  std::mutex mutex;
};

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override {
    for (ReadConnection& r : readers_) sqlite3_close(r.db);
    sqlite3_close(db_);
  }

  // Opens the read connections; after migrate, as a read-only connection cannot make the
  // WAL files or the schema.
  bool open_readers(const std::string& path, std::string* error) {
    for (ReadConnection& r : readers_) {
      const int rc = sqlite3_open_v2(path.c_str(), &r.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc != SQLITE_OK) {
        *error = "cannot open " + path + " to read: " + (r.db != nullptr ? sqlite3_errmsg(r.db) : sqlite3_errstr(rc));
        return false;
      }
      sqlite3_busy_timeout(r.db, READ_BUSY_TIMEOUT_MS);
    }
    return true;
  }

  bool migrate(std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)") != STORE_OK) {
      *error = last_error();
      return false;
    }
    for (int i = 0; i < STORE_MIGRATION_COUNT; ++i) {
      const StoreMigration& m = STORE_MIGRATIONS[i];
      if (exec("BEGIN IMMEDIATE") != STORE_OK) {
        *error = last_error();
        return false;
      }
      Statement seen(db_, "SELECT 1 FROM schema_migrations WHERE version = ?1");
      const int rc = seen.bind(1, m.version).step();
      bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
      if (ok && rc == SQLITE_DONE) {
        Statement mark(db_, "INSERT INTO schema_migrations (version) VALUES (?1)");
        ok = exec(m.sqlite_sql) == STORE_OK && mark.bind(1, m.version).step() == SQLITE_DONE;
      }
      if (!ok || exec("COMMIT") != STORE_OK) {
        *error = "schema step " + std::to_string(m.version) + ": " + sqlite3_errmsg(db_);
        exec("ROLLBACK");
        return false;
      }
    }
    return true;
  }

  StoreStatus add_run(const StoreNewRun& run, StoreAdded* out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // IMMEDIATE takes the write lock first, so looking for the same recording and
    // adding it cannot interleave with another process doing the same.
    StoreStatus st = exec("BEGIN IMMEDIATE");
    if (st != STORE_OK) return st;
    std::int64_t id = 0, score = run.score, ticks = run.ticks, stage = run.stage;
    std::string stages = run.stages;
    std::string name = run.name;
    bool existed = false, copied = false;
    {
      // The same play stored before: the same bytes are the same run again, anything else
      // a copy of the earliest run of that play. Not matched on the tick: waiting longer at
      // the title, or less, changes when a play scores, not what it is.
      Statement find(db_,
                     "SELECT id, stages, score, ticks, rkey = ?3, name, stage FROM runs"
                     " WHERE stages = ?1 AND play_key = ?2 ORDER BY rkey = ?3 DESC, id LIMIT 1");
      const int rc = find.bind(1, run.stages).bind(2, run.play_key).bind(3, run.sent_key).step();
      if (rc == SQLITE_ROW) {
        existed = find.int_at(4) != 0;
        copied = !existed;
        id = find.int_at(0);
        stages = find.text_at(1);
        score = find.int_at(2);
        ticks = find.int_at(3);
        name = find.text_at(5);
        stage = find.int_at(6);
      } else if (rc != SQLITE_DONE) {
        return rollback(rc);
      }
    }
    if (copied) {
      roll_back_keeping_error();
      *out = StoreAdded{id, 0, false, true, name, 0, 0};
      return STORE_OK;
    }
    if (!existed) {
      Statement insert(db_,
                       "INSERT INTO runs (stages, name, score, stage, ticks, draws, ending, created, rkey, recording,"
                       " score_tick, play_key) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
      const int rc = insert.bind(1, run.stages).bind(2, run.name).bind(3, run.score).bind(4, run.stage)
                         .bind(5, run.ticks).bind(6, run.draws).bind(7, run.ending ? 1 : 0)
                         .bind(8, static_cast<std::int64_t>(std::time(nullptr))).bind(9, run.sent_key)
                         .bind(10, run.recording).bind(11, run.score_tick).bind(12, run.play_key).step();
      if (rc != SQLITE_DONE) return rollback(rc);
      id = sqlite3_last_insert_rowid(db_);
    }
    std::int64_t rank = 0;
    const int rc = rank_of(db_, stages, score, ticks, id, &rank);
    if (rc != SQLITE_ROW) return rollback(rc);
    st = exec("COMMIT");
    if (st != STORE_OK) {
      roll_back_keeping_error();
      return st;
    }
    *out = StoreAdded{id, rank, existed, false, name, score, stage};
    return STORE_OK;
  }

  StoreStatus ranking(const std::string& stages, int limit, std::vector<StoreEntry>* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    out->clear();
    Statement s(r.db, (std::string("SELECT ") + ENTRY_COLUMNS +
                      " FROM runs WHERE stages = ?1 ORDER BY score DESC, ticks, id LIMIT ?2").c_str());
    s.bind(1, stages).bind(2, limit);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      out->push_back(entry_from(s));
      out->back().rank = static_cast<std::int64_t>(out->size());
    }
    return finish(r.db, rc);
  }

  StoreStatus run_text(std::int64_t id, std::string* recording) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    Statement s(r.db, "SELECT recording FROM runs WHERE id = ?1");
    const int rc = s.bind(1, id).step();
    if (rc == SQLITE_ROW) {
      *recording = s.text_at(0);
      return STORE_OK;
    }
    return rc == SQLITE_DONE ? STORE_NOT_FOUND : finish(r.db, rc);
  }

  StoreStatus run_entry(std::int64_t id, StoreEntry* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    Statement s(r.db, (std::string("SELECT ") + ENTRY_COLUMNS + " FROM runs WHERE id = ?1").c_str());
    int rc = s.bind(1, id).step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? STORE_NOT_FOUND : finish(r.db, rc);
    *out = entry_from(s);
    rc = rank_of(r.db, out->stages, out->score, out->ticks, out->id, &out->rank);
    return rc == SQLITE_ROW ? STORE_OK : finish(r.db, rc);
  }

  StoreStatus list(std::vector<StoreEntry>* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    out->clear();
    Statement s(r.db, (std::string("SELECT ") + ENTRY_COLUMNS + " FROM runs ORDER BY id DESC").c_str());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out->push_back(entry_from(s));
    return finish(r.db, rc);
  }

  StoreStatus remove(std::int64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "DELETE FROM runs WHERE id = ?1");
    const int rc = s.bind(1, id).step();
    if (rc != SQLITE_DONE) return finish(db_, rc);
    return sqlite3_changes(db_) == 0 ? STORE_NOT_FOUND : STORE_OK;
  }

  StoreStatus rename(std::int64_t id, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "UPDATE runs SET name = ?1 WHERE id = ?2");
    const int rc = s.bind(1, name).bind(2, id).step();
    if (rc != SQLITE_DONE) return finish(db_, rc);
    return sqlite3_changes(db_) == 0 ? STORE_NOT_FOUND : STORE_OK;
  }

  StoreStatus health() override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    Statement s(r.db, "SELECT COUNT(*) FROM schema_migrations");
    return finish(r.db, s.step());
  }

  StoreStatus unkeyed(int limit, std::vector<StoreUnkeyed>* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    out->clear();
    Statement s(r.db, "SELECT id, recording, score, ticks FROM runs WHERE play_key IS NULL ORDER BY id LIMIT ?1");
    s.bind(1, limit);
    return read_unkeyed(r.db, s, out);
  }

  StoreStatus of_stages(const std::string& stages, std::int64_t after_id, int limit,
                        std::vector<StoreUnkeyed>* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    out->clear();
    Statement s(r.db, "SELECT id, recording, score, ticks FROM runs WHERE stages = ?1 AND id > ?2 ORDER BY id LIMIT ?3");
    s.bind(1, stages).bind(2, after_id).bind(3, limit);
    return read_unkeyed(r.db, s, out);
  }

  StoreStatus set_stages(std::int64_t id, const std::string& stages) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "UPDATE runs SET stages = ?1 WHERE id = ?2");
    const int rc = s.bind(1, stages).bind(2, id).step();
    if (rc != SQLITE_DONE) return finish(db_, rc);
    return sqlite3_changes(db_) == 0 ? STORE_NOT_FOUND : STORE_OK;
  }

  StoreStatus set_play(std::int64_t id, std::int64_t score_tick, const std::string& play_key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "UPDATE runs SET score_tick = ?1, play_key = ?2 WHERE id = ?3");
    const int rc = s.bind(1, score_tick).bind(2, play_key).bind(3, id).step();
    if (rc != SQLITE_DONE) return finish(db_, rc);
    return sqlite3_changes(db_) == 0 ? STORE_NOT_FOUND : STORE_OK;
  }

  StoreStatus add_stage(const std::string& code, const std::string& title, const std::string& author,
                        std::int64_t run_id, StoreStage* out, bool* existed) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement insert(db_,
                     "INSERT INTO stages (code, title, author, created, run_id) VALUES (?1, ?2, ?3, ?4, ?5)"
                     " ON CONFLICT (code) DO NOTHING");
    const int rc = insert.bind(1, code).bind(2, title).bind(3, author)
                       .bind(4, static_cast<std::int64_t>(std::time(nullptr))).bind(5, run_id).step();
    if (rc != SQLITE_DONE) return finish(db_, rc);
    *existed = sqlite3_changes(db_) == 0;
    // Read on the writing connection: a reader may not see this commit yet.
    return stage_on(db_, code, out);
  }

  StoreStatus stage(const std::string& code, StoreStage* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    return stage_on(r.db, code, out);
  }

  StoreStatus stages(StoreStageSort sort, const StoreStageAfter& after, int limit,
                     std::vector<StoreStage>* out) override {
    ReadConnection& r = take_reader();
    std::lock_guard<std::mutex> lock(r.mutex, std::adopt_lock);
    out->clear();
    // SQLite numbers $1, $2, $3 in the order they first appear, which is their own.
    Statement s(r.db, STORE_STAGE_PAGES[sort]);
    s.bind(1, after.key).bind(2, after.id).bind(3, limit);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out->push_back(stage_from(s));
    return finish(r.db, rc);
  }

  StoreStatus take_rate(const std::string&, std::int64_t, std::int64_t*) override { return STORE_NOT_FOUND; }

  bool durable() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement journal(db_, "PRAGMA journal_mode");
    Statement sync(db_, "PRAGMA synchronous");
    if (journal.step() != SQLITE_ROW || sync.step() != SQLITE_ROW) return false;
    return journal.text_at(0) == "wal" && sync.int_at(0) >= 2;  // 2 FULL, 3 EXTRA
  }

  std::string last_error() override {
    std::lock_guard<std::mutex> lock(error_mutex_);
    return last_error_;
  }

 private:
  // A read connection, locked: a free one if there is one, else the next in turn once it
  // is free. The caller adopts the lock.
  ReadConnection& take_reader() {
    const unsigned first = next_reader_.fetch_add(1, std::memory_order_relaxed);
    for (unsigned i = 0; i < READ_CONNECTIONS; ++i) {
      ReadConnection& r = readers_[(first + i) % READ_CONNECTIONS];
      if (r.mutex.try_lock()) return r;
    }
    ReadConnection& r = readers_[first % READ_CONNECTIONS];
    r.mutex.lock();
    return r;
  }

  // The rows of a statement selecting id, recording, score, ticks.
  StoreStatus read_unkeyed(sqlite3* db, Statement& s, std::vector<StoreUnkeyed>* out) {
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out->push_back(StoreUnkeyed{s.int_at(0), s.text_at(1), s.int_at(2), s.int_at(3)});
    return finish(db, rc);
  }

  void set_error(const std::string& error) {
    std::lock_guard<std::mutex> lock(error_mutex_);
    last_error_ = error;
  }

  // SQLITE_ROW with rank set, or the error.
  int rank_of(sqlite3* db, const std::string& stages, std::int64_t score, std::int64_t ticks, std::int64_t id,
              std::int64_t* rank) {
    Statement s(db,
                "SELECT 1 + COUNT(*) FROM runs WHERE stages = ?1 AND (score > ?2 OR (score = ?2 AND"
                " (ticks < ?3 OR (ticks = ?3 AND id < ?4))))");
    const int rc = s.bind(1, stages).bind(2, score).bind(3, ticks).bind(4, id).step();
    if (rc == SQLITE_ROW) *rank = s.int_at(0);
    else finish(db, rc);
    return rc;
  }

  StoreStatus stage_on(sqlite3* db, const std::string& code, StoreStage* out) {
    Statement s(db, STORE_STAGE_BY_CODE);
    const int rc = s.bind(1, code).step();
    if (rc == SQLITE_ROW) {
      *out = stage_from(s);
      return STORE_OK;
    }
    return rc == SQLITE_DONE ? STORE_NOT_FOUND : finish(db, rc);
  }

  StoreStatus exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) set_error(message != nullptr ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return status_of(rc);
  }

  StoreStatus finish(sqlite3* db, int rc) {
    const StoreStatus st = status_of(rc);
    if (st != STORE_OK) set_error(sqlite3_errmsg(db));
    return st;
  }

  StoreStatus rollback(int rc) {
    const StoreStatus st = finish(db_, rc);
    roll_back_keeping_error();
    return st == STORE_OK ? STORE_FAILED : st;
  }

  // Ends a failed transaction. A failure such as a full disk may already have rolled it
  // back, and the ROLLBACK's own "no transaction is active" would then hide the cause.
  void roll_back_keeping_error() {
    const std::string cause = last_error();
    exec("ROLLBACK");
    set_error(cause);
  }

  sqlite3* db_;
  std::mutex mutex_;  // the writing connection's
  ReadConnection readers_[READ_CONNECTIONS];
  std::atomic<unsigned> next_reader_{0};
  std::mutex error_mutex_;
  std::string last_error_;
};

}  // namespace

Store* store_sqlite_open(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = "no database file: give --db FILE, or set HOME or XDG_DATA_HOME";
    return nullptr;
  }
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !make_user_folders(path.substr(0, slash))) {
    *error = "cannot make the folder of " + path;
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
  // Full sync in WAL mode: a commit is on disk before it returns, so a 201 is durable.
  char* message = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr,
                   nullptr, &message) != SQLITE_OK) {
    *error = "cannot set up " + path + ": " + (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  auto* store = new SqliteStore(db);
  std::string why;
  if (!store->migrate(&why)) {
    *error = "cannot bring " + path + " up to date: " + why;
    delete store;
    return nullptr;
  }
  if (!store->open_readers(path, error)) {
    delete store;
    return nullptr;
  }
  return store;
}
