// Where the world ranking keeps its runs: one interface, an SQLite file or a PostgreSQL
// database behind it. The handlers never see which. Every statement is prepared with
// its values as parameters; no SQL is ever built from what a client sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum StoreStatus {
  STORE_OK = 0,
  STORE_NOT_FOUND,    // no run with that id
  STORE_UNAVAILABLE,  // the database cannot be reached now; try again later
  STORE_FAILED,       // the database refused the statement
};

// A run as verified, ready to be stored.
struct StoreNewRun {
  std::string stages;  // "main" or "code:CODE": the ranking it enters
  std::string name;
  std::int64_t score, stage, ticks, draws;
  bool ending;
  std::string recording;  // as it is kept and served (run_text_kept)
  std::string sent_key;   // store_recording_key of the bytes as sent: the same bytes again are the same run
  // The play itself (RunVerdict's score_tick and play_digest): another recording that
  // reaches the same state at the same last score change is a copy of this run.
  std::int64_t score_tick;
  std::string play_key;
};

struct StoreEntry {
  std::int64_t rank;  // 1-based place in its ranking
  std::int64_t id;
  std::string stages, name;
  std::int64_t score, stage, ticks, draws;
  bool ending;
  std::int64_t created;  // seconds since 1970, UTC
};

struct StoreAdded {
  std::int64_t id;
  std::int64_t rank;
  bool existed;  // the same recording was stored before: id and rank are its own
  bool copied;   // another recording of the same play was stored before: id is that run's, nothing stored
  std::string name;  // the stored run's name: the one sent, or the earlier run's
  std::int64_t score, stage;  // the stored run's (a copy's: 0)
};

// A published stage as the gallery shows it: what was first published, and its ranking's
// counts read from the runs stored on its code.
struct StoreStage {
  std::int64_t id;
  std::string code;  // canonical, as its ranking "code:CODE" names it
  std::string title, author;
  std::int64_t created;  // seconds since 1970, UTC
  std::int64_t plays;    // runs stored on the code
  std::int64_t players;  // distinct names among them
  std::int64_t best_id;  // 0: no run stored on the code now (its runs were all removed)
  std::string best_name;
  std::int64_t best_score;
};

// The gallery's orders, each newest first among equals: the stage's id breaks every tie,
// so (key, id) names one place in any of them.
enum StoreStageSort { STORE_STAGES_NEW = 0, STORE_STAGES_PLAYS, STORE_STAGES_BEST, STORE_STAGE_SORT_COUNT };

// Where a page of the gallery starts: after the stage at (key, id) in its order, where
// key is the id (new), the plays (plays) or the best score, 0 for none (best).
struct StoreStageAfter {
  std::int64_t key;
  std::int64_t id;
};

// A stored run to replay again: one whose play is not yet known (stored before plays
// were kept), or whose stages are not (stored before main runs were ranked by digest).
struct StoreUnkeyed {
  std::int64_t id;
  std::string recording;
  std::int64_t score, ticks;  // as stored
};

// The interface both stores implement; create them with store_open.
class Store {
 public:
  virtual ~Store() = default;
  // Stores run in one transaction, or finds the same recording (existed) or the same play
  // (copied) already stored; on STORE_OK the run is durably on disk.
  virtual StoreStatus add_run(const StoreNewRun& run, StoreAdded* out) = 0;
  // The best `limit` runs of one ranking: highest score first, then fewer ticks, then
  // the earlier run.
  virtual StoreStatus ranking(const std::string& stages, int limit, std::vector<StoreEntry>* out) = 0;
  virtual StoreStatus run_text(std::int64_t id, std::string* recording) = 0;
  virtual StoreStatus run_entry(std::int64_t id, StoreEntry* out) = 0;
  // Every run, newest first, for the admin command.
  virtual StoreStatus list(std::vector<StoreEntry>* out) = 0;
  virtual StoreStatus remove(std::int64_t id) = 0;
  virtual StoreStatus rename(std::int64_t id, const std::string& name) = 0;
  virtual StoreStatus health() = 0;
  // Up to `limit` runs stored before their play was kept, lowest id first; and the play
  // found by replaying one (an empty play_key for a run that no longer replays, which
  // then matches no other).
  virtual StoreStatus unkeyed(int limit, std::vector<StoreUnkeyed>* out) = 0;
  virtual StoreStatus set_play(std::int64_t id, std::int64_t score_tick, const std::string& play_key) = 0;
  // Publishes the stage of code (canonical) under title and author, first published by
  // run_id; a stage published before is kept as it was (*existed). out is the stage as stored.
  virtual StoreStatus add_stage(const std::string& code, const std::string& title, const std::string& author,
                                std::int64_t run_id, StoreStage* out, bool* existed) = 0;
  // One published stage; STORE_NOT_FOUND for a code never published.
  virtual StoreStatus stage(const std::string& code, StoreStage* out) = 0;
  // Up to limit stages that come after `after` in sort's order (highest key first).
  virtual StoreStatus stages(StoreStageSort sort, const StoreStageAfter& after, int limit,
                             std::vector<StoreStage>* out) = 0;
  // Up to `limit` runs of one ranking key with ids above after_id, lowest id first; and a
  // run moved to another (the main runs stored before the digest of their stages was kept,
  // once replayed).
  virtual StoreStatus of_stages(const std::string& stages, std::int64_t after_id, int limit,
                                std::vector<StoreUnkeyed>* out) = 0;
  virtual StoreStatus set_stages(std::int64_t id, const std::string& stages) = 0;
  // The per-address limit on sent runs where several servers share one database: takes
  // one run from address's bucket of per_minute runs (the rate_limit.h bucket, counted in
  // the database on its own clock). On STORE_OK, wait_s is 0 when the run may go ahead,
  // else the whole seconds (rounded up) until it may. STORE_NOT_FOUND from a store that
  // keeps no counts (SQLite, one server to a file): the server counts itself.
  virtual StoreStatus take_rate(const std::string& address, std::int64_t per_minute, std::int64_t* wait_s) = 0;
  // Whether a commit is on disk before add_run returns, by the database's own settings
  // for this store's connections, read back (SQLite: WAL with synchronous FULL).
  virtual bool durable() = 0;
  // The last failure in one line, for the log (never shown to clients).
  virtual std::string last_error() = 0;
};

// Whether db names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool store_is_postgres(const std::string& db);
// A db for which store_is_postgres holds opens PostgreSQL, anything else is an SQLite
// file (its folder is made). Brings the schema up to date. nullptr with one line in error.
Store* store_open(const std::string& db, std::string* error);
// Accepts none.
void store_close(Store* store);

// The schema, one numbered step at a time; a store runs the steps it has not yet run,
// each in its own transaction, and records each in schema_migrations.
struct StoreMigration {
  int version;
  const char* sqlite_sql;
  const char* postgres_sql;
};
extern const StoreMigration STORE_MIGRATIONS[];
extern const int STORE_MIGRATION_COUNT;

// The stage statements both stores run ($n parameters, which SQLite reads as ?n): one
// stage by its code ($1), and a page of the gallery in each StoreStageSort order ($1 key
// and $2 id to start after, $3 the page's length). Each row's columns are id, code,
// title, author, created, plays, players, best_id, best_name, best_score.
extern const char* const STORE_STAGE_BY_CODE;
extern const char* const STORE_STAGE_PAGES[STORE_STAGE_SORT_COUNT];

// The key that finds the same recording again: FNV-1a 64 of the text as sent, in hex.
std::string store_recording_key(const std::string& recording);

Store* store_sqlite_open(const std::string& path, std::string* error);
Store* store_postgres_open(const std::string& url, std::string* error);
