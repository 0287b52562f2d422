"""What a run is, on SQLite and on PostgreSQL: one play is ranked once, for whoever sent
it first, however its recording is spelled; junk is not stored (runs that score
nothing, comment lines, NUL bytes and text that is not UTF-8); a `# draws` line is
bounded by what the longest run could draw; and the place a POST answers is the run's
place in the ranking, ties included."""

import os
import sqlite3
import subprocess

import world
from world import check, post_run, request

MAX_TICKS = 4000
DRAWS_MAX = 256 * MAX_TICKS  # two draws per score item, at most one item per slot of 128 a tick
OPTIONS = ("--posts-per-minute", "0", "--max-ticks", str(MAX_TICKS), "--cache-ms", "0")

# The bot's play up to the end of its last long pause in scoring: the run then ends with
# ticks after its last score, as most runs do.
masks, scores = world.bot_play(3000)
end = max(t for t in range(150, len(scores)) if scores[t] == scores[t - 150])
masks, scores = masks[:end + 1], scores[:end + 1]
bot_score = scores[-1]
last_change = max(t for t in range(1, len(scores)) if scores[t] != scores[t - 1])  # 0-based row of the tick
check(bot_score > 0 and last_change + 100 < len(masks), "the bot's run scores %d, last at tick %d of %d" %
      (bot_score, last_change + 1, len(masks)))
original = world.run_length(masks) + "# end tick %d score %d\n" % (len(masks), bot_score)
lines = original.splitlines(keepends=True)
split_at = next(i for i, l in enumerate(lines) if int(l.split()[0]) >= 2)
n, m = lines[split_at].split()
# The spellings of a copy, each replaying to the same play.
COPIES = (
    ("its trailing ticks cut after the last score",
     world.run_length(masks[:last_change + 1]) + "# end tick %d score %d\n" % (last_change + 1, bot_score)),
    ("a comment line added", "".join(lines[:5]) + "# mine now\n" + "".join(lines[5:])),
    ("a <count> <mask> line split in two",
     "".join(lines[:split_at]) + "1 %s\n%d %s\n" % (m, int(n) - 1, m) + "".join(lines[split_at + 1:])),
    ("'0 x' lines added", "".join(lines[:3]) + "0 64\n0 1\n0 0\n" + "".join(lines[3:])),
    # The same play started later: it scores at other ticks, and is still the same play.
    ("a wait at the title before it", world.run_length([0] * 40 + masks) +
     "# end tick %d score %d\n" % (len(masks) + 40, bot_score)),
)
# The first sender's recording: its header, a comment, a blank line, and a header line
# given twice (the replay reads the last).
sent = ("# zelq-block run 2\n# played on a train\n# draws 5\n\n# draws 0\n" + "".join(lines[:4]) +
        "  # halfway\n" + "".join(lines[4:]))


def verify(text):
    path = os.path.join(world.work_dir(), "served.txt")
    with open(path, "w") as f:
        f.write(text)
    out = subprocess.run([world.SIM, "--data", world.SOURCE, "--verify", path], capture_output=True, text=True)
    return world.json.loads(out.stdout)


def check_store(port, label):
    # The first sender: stored, and served without its comments, replaying the same.
    status, _, body = post_run(port, sent, "Owner")
    check(status == 201 and body["score"] == bot_score, "%s: the first run answered %d %s" % (label, status, body))
    first = body["id"]
    status, _, served = request(port, "GET", "/api/runs/%d" % first)
    served = served.decode()
    check(status == 200 and served == "# zelq-block run 2\n# draws 0\n" + original,
          "%s: the stored recording is %r" % (label, served[:200]))
    verdict = verify(served)
    check(verdict["ok"] and verdict["score"] == bot_score and verdict.get("claimed_score") == bot_score,
          "%s: the served recording verifies as %s" % (label, verdict))

    # The same bytes again: the same run, whoever sends them, and whose it is.
    status, _, body = post_run(port, sent, "Thief")
    check(status == 200 and body["id"] == first and body.get("name") == "Owner",
          "%s: the same recording again answered %d %s" % (label, status, body))
    # Copies spelled otherwise: refused, naming the first.
    for what, text in COPIES:
        check(text != sent, what)
        status, _, body = post_run(port, text, "Thief")
        check(status == 409 and body.get("id") == first and "Owner" in body.get("error", ""),
              "%s: a copy with %s answered %d %s" % (label, what, status, body))
    rows = world.ranking(port)
    check([r["id"] for r in rows if r["score"] == bot_score] == [first],
          "%s: the ranking holds copies: %s" % (label, rows))

    # Another play is another run, however alike.
    status, _, body = post_run(port, world.short_run(0), "Player")
    check(status == 201, "%s: another play answered %d %s" % (label, status, body))

    # Refused before or after the replay, and nothing of them stored.
    for what, text, said in (
            ("a run that scores nothing", "60 0\n6 16\n100 0\n", "scores nothing"),
            ("a NUL byte", world.short_run(6) + "# note \0 hidden\n", "NUL"),
            ("a byte that is not UTF-8", (world.short_run(6) + "# note \xff\n").encode("latin-1"), "UTF-8"),
            ("an overlong UTF-8 slash", world.short_run(6).encode() + b"# \xc0\xaf\n", "UTF-8"),
            ("a billion draws", "# draws 1000000000\n" + world.short_run(6), "# draws"),
            ("one draw past the bound", "# draws %d\n" % (DRAWS_MAX + 1) + world.short_run(6), "# draws"),
            ("a set run", "# zelq-block run 2\n# stages set mine 0123456789abcdef\n" + world.short_run(6),
             "not ranked")):
        status, _, body = post_run(port, text, "Junk")
        check(status == 422 and said in body.get("error", ""),
              "%s: %s answered %d %s" % (label, what, status, body))
    # At the bound: taken.
    status, _, body = post_run(port, "# draws %d\n" % DRAWS_MAX + world.short_run(6), "Drawer")
    check(status == 201 and body["draws"] == DRAWS_MAX, "%s: draws at the bound answered %d %s" % (label, status, body))
    check(all(r["name"] != "Junk" for r in world.ranking(port)), "%s: a refused run was ranked" % label)

    # Ties: runs of one score, some of the same length; each POST's place is its place
    # in the ranking at once, and the ranking is ordered score, then ticks, then id.
    # short_run(1) and short_run(40) are as long; short_run(2) is one tick longer.
    for i in (2, 40, 1, 80, 3):
        status, _, body = post_run(port, world.short_run(i), "Tie%d" % i)
        check(status == 201, "%s: tie %d answered %d %s" % (label, i, status, body))
        rows = world.ranking(port)
        places = [r["rank"] for r in rows if r["id"] == body["id"]]
        check(places == [body["rank"]], "%s: run %d was told place %d, ranked %s" % (label, i, body["rank"], places))
    check(all((a["score"], -a["ticks"], -a["id"]) > (b["score"], -b["ticks"], -b["id"]) for a, b in zip(rows, rows[1:])),
          "%s: the ranking is out of order: %s" % (label, [(r["score"], r["ticks"], r["id"]) for r in rows]))
    ticks = [r["ticks"] for r in rows if r["name"].startswith("Tie")]
    check(len(ticks) != len(set(ticks)), "%s: no two tied runs are as long: %s" % (label, ticks))


def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) % (1 << 64)
    return "%016x" % h


# The first schema, as a server before plays were kept left it, holding the bot's run and
# a run that no longer replays.
OLD_SCHEMA = ("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY);"
              "INSERT INTO schema_migrations VALUES (1);"
              "CREATE TABLE runs (id {id}, stages TEXT NOT NULL, name TEXT NOT NULL,"
              " score {int} NOT NULL, stage {int} NOT NULL, ticks {int} NOT NULL, draws {int} NOT NULL,"
              " ending {bool} NOT NULL, created {int} NOT NULL, rkey TEXT NOT NULL, recording TEXT NOT NULL);"
              "CREATE INDEX runs_rank ON runs (stages, score DESC, ticks, id);"
              "CREATE INDEX runs_rkey ON runs (rkey);"
              "INSERT INTO runs (stages, name, score, stage, ticks, draws, ending, created, rkey, recording) VALUES"
              " ('main', 'Gone', 5, 1, 10, 0, {false}, 0, '{gone_key}', '10 0\n# stages main 0123456789abcdef\n'),"
              " ('main', 'Early', {score}, 1, {ticks}, 0, {false}, 0, '{key}', '{text}');")


def old_schema(sqlite):
    return OLD_SCHEMA.format(
        id="INTEGER PRIMARY KEY AUTOINCREMENT" if sqlite else "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
        int="INTEGER" if sqlite else "BIGINT", bool="INTEGER" if sqlite else "BOOLEAN", false="0" if sqlite else "false",
        gone_key=fnv1a(b"10 0\n# stages main 0123456789abcdef\n"), score=bot_score, ticks=len(masks),
        key=fnv1a(original.encode()), text=original)


def check_migrated(port, label):
    """Runs stored before plays were kept are known by their play once the server has
    started: a copy of one is refused, the same bytes are the same run."""
    status, _, body = post_run(port, COPIES[1][1], "Thief")
    check(status == 409 and body.get("id") == 2 and "Early" in body.get("error", ""),
          "%s: a copy of a migrated run answered %d %s" % (label, status, body))
    status, _, body = post_run(port, original, "Thief")
    check(status == 200 and body["id"] == 2 and body.get("name") == "Early",
          "%s: a migrated run sent again answered %d %s" % (label, status, body))


db = os.path.join(world.work_dir(), "old.db")
con = sqlite3.connect(db)
con.executescript(old_schema(True))
con.close()
server = world.Server(db, *OPTIONS)
check_migrated(server.port, "SQLite migrated")
server.stop()
con = sqlite3.connect(db)
check(con.execute("SELECT id, play_key FROM runs ORDER BY id").fetchall()[0] == (1, ""),
      "the run that no longer replays has a play")
con.close()

db = os.path.join(world.work_dir(), "plays.db")
server = world.Server(db, *OPTIONS)
check_store(server.port, "SQLite")
server.stop()

pg = world.postgres_or_skip()
server = world.Server(pg.url, *OPTIONS)
check_store(server.port, "PostgreSQL")
check(pg.count("SELECT COUNT(*) FROM runs WHERE play_key IS NULL") == 0, "PostgreSQL holds a run with no play")
server.stop()
old_url = pg.create("old")
pg.sql(old_schema(False), "old")
server = world.Server(old_url, *OPTIONS)
check_migrated(server.port, "PostgreSQL migrated")
check(pg.sql("SELECT id, play_key FROM runs ORDER BY id LIMIT 1", "old").strip() == "1|",
      "the run that no longer replays has a play in PostgreSQL")
server.stop()

world.stop_all()
print("ok")
