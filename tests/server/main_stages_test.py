"""Main runs are checked against the stages the server read at start and ranked under
their digest, on SQLite and on PostgreSQL: a stage file edited under a running server
changes no verdict, in a replay process started after the edit too; a server started on
other stages ranks runs of those alone, and keeps the older runs stored, served and
ranked apart under their own digest; main runs stored before the digest was kept join
the ranking of the stages at hand only when they still replay to their stored score; and
the same recording sent again is told its stored score, place and name."""

import os
import shutil
import sqlite3
import subprocess
import urllib.parse

import world
from world import check, post_run, request

# Each run in a replay process of its own, so one is started after the edit.
OPTIONS = ("--posts-per-minute", "0", "--max-ticks", "4000", "--cache-ms", "0", "--worker-runs", "1")

masks, _ = world.bot_play(2000)
RUN = world.run_length(masks)  # no trailer and no stages line: taken at what it replays to
CUT = world.run_length(masks[:1200])  # another play: its last score comes earlier


def game_data(name):
    """A folder with a data/ of the game's own stage files, to edit."""
    root = os.path.join(world.work_dir(), name)
    os.makedirs(os.path.join(root, "data"))
    for n in range(1, 11):
        shutil.copy(os.path.join(world.SOURCE, "data", "block_%02d.dat" % n), os.path.join(root, "data"))
    return root


def edit_stage_1(root):
    """Stage 1 without the blocks of its last line of the file."""
    path = os.path.join(root, "data", "block_01.dat")
    with open(path) as f:
        lines = f.read().splitlines()
    check(len(lines) == 8 and lines[7] != "00000000", "stage 1's file is %r" % lines)
    with open(path, "w") as f:
        f.write("\n".join(lines[:7] + ["00000000"]) + "\n")


def verdict(root, text):
    """The simulator's verdict on text, replayed on the stages in root."""
    path = os.path.join(world.work_dir(), "run.txt")
    with open(path, "w") as f:
        f.write(text)
    out = subprocess.run([world.SIM, "--data", root, "--verify", path], capture_output=True, text=True)
    return world.json.loads(out.stdout)


def main_ranking(port, digest=None):
    query = "/api/ranking?limit=100" + ("" if digest is None else "&digest=" + urllib.parse.quote(digest))
    status, _, body = request(port, "GET", query)
    check(status == 200, "%s answered %d %s" % (query, status, body))
    return world.json.loads(body)


def replay_child(stages_text, recording):
    """A replay process as the server starts one, given stages_text and one recording:
    (exit status, verdicts, standard error)."""
    def frame(text):
        return len(text).to_bytes(8, "little") + text.encode()
    out = subprocess.run([world.SERVER, "replay-child", "4000", "5"], input=frame(stages_text) + frame(recording),
                         capture_output=True, timeout=120)
    verdicts, rest = [], out.stdout
    while len(rest) >= 8:
        n = int.from_bytes(rest[:8], "little")
        verdicts.append(world.json.loads(rest[8:8 + n]))
        rest = rest[8 + n:]
    return out.returncode, verdicts, out.stderr.decode()


def check_replay_child():
    """A replay process checks runs against the stages it is given, never the files, and
    checks none against stages that do not have the digest they are sent with."""
    root = game_data("empty")
    for n in range(1, 11):
        with open(os.path.join(root, "data", "block_%02d.dat" % n), "w") as f:
            f.write("00000000\n" * 8)
    empty = verdict(root, RUN)["digest"]
    status, verdicts, err = replay_child(empty + "\n" + "0\n" * 10, RUN)
    check(status == 0 and [(v["status"], v["score"], v["digest"]) for v in verdicts] == [(0, 0, empty)],
          "a replay on stages without blocks gave %d %s %s" % (status, verdicts, err))
    for what, text in (("a stage changed under the digest", empty + "\n" + "0\n" * 9 + "1\n"),
                       ("a stage left off", empty + "\n" + "0\n" * 9)):
        status, verdicts, err = replay_child(text, RUN)
        check(status == 2 and verdicts == [] and "no stages" in err,
              "a replay given %s answered %d %s %s" % (what, status, verdicts, err))


def check_store(db, label, make_old):
    root = game_data("data-" + label)
    loaded = verdict(root, RUN)
    cut_loaded = verdict(root, CUT)
    server = world.Server(db, *OPTIONS, "--data", root)
    status, _, first = post_run(server.port, RUN, "Owner")
    check(status == 201 and first["score"] == loaded["score"] and first.get("digest") == loaded["digest"],
          "%s: the run answered %d %s, the simulator %s" % (label, status, first, loaded))

    edit_stage_1(root)
    edited = verdict(root, RUN)
    cut_edited = verdict(root, CUT)
    check(edited["score"] != loaded["score"] and edited["digest"] != loaded["digest"] and
          cut_edited["score"] != cut_loaded["score"] and cut_loaded["score"] != loaded["score"],
          "%s: the edit changes no score: %s %s %s %s" % (label, loaded, edited, cut_loaded, cut_edited))
    # The same recording, replayed after the edit: the same run, told what was stored.
    status, _, again = post_run(server.port, RUN, "Thief")
    check(status == 200 and again["id"] == first["id"] and again["score"] == loaded["score"] and
          again["rank"] == 1 and again["name"] == "Owner" and again.get("digest") == loaded["digest"],
          "%s: the same run after the edit answered %d %s" % (label, status, again))
    # A run naming the edited stages plays stages this server does not run.
    status, _, body = post_run(server.port, "# zelq-block run 2\n# stages main %s\n" % edited["digest"] + RUN, "Edit")
    check(status == 422 and "stages differ" in body.get("error", ""),
          "%s: a run on the edited stages answered %d %s" % (label, status, body))
    # A run naming no stages scores on the stages loaded at start.
    status, _, cut = post_run(server.port, CUT, "Cutter")
    check(status == 201 and cut["score"] == cut_loaded["score"],
          "%s: a new run after the edit answered %d %s, scoring %d before the edit and %d after" %
          (label, status, cut, cut_loaded["score"], cut_edited["score"]))
    answer = main_ranking(server.port)
    check(answer.get("digest") == loaded["digest"] and
          [(r["id"], r["score"]) for r in answer["ranking"]] == [(first["id"], loaded["score"]), (cut["id"], cut_loaded["score"])],
          "%s: the ranking after the edit is %s" % (label, answer))
    server.stop()

    # Started again on the edited stages: their ranking, which holds none of the older
    # runs; those are served still, and ranked under their own digest.
    server = world.Server(db, *OPTIONS, "--data", root)
    answer = main_ranking(server.port)
    check(answer.get("digest") == edited["digest"] and answer["ranking"] == [],
          "%s: the ranking on other stages is %s" % (label, answer))
    status, _, text = request(server.port, "GET", "/api/runs/%d" % first["id"])
    check(status == 200 and text.decode() == RUN, "%s: the older run is served as %d %r" % (label, status, text[:80]))
    older = main_ranking(server.port, loaded["digest"])
    check(older.get("digest") == loaded["digest"] and [r["id"] for r in older["ranking"]] == [first["id"], cut["id"]],
          "%s: the older stages' ranking is %s" % (label, older))
    # The same recording on these stages is another run, in their ranking.
    status, _, now = post_run(server.port, RUN, "Owner")
    check(status == 201 and now["id"] != first["id"] and now["score"] == edited["score"] and now["rank"] == 1 and
          now.get("digest") == edited["digest"], "%s: the run on the new stages answered %d %s" % (label, status, now))
    status, _, again = post_run(server.port, RUN, "Other")
    check(status == 200 and (again["id"], again["score"], again["rank"], again["name"]) == (now["id"], now["score"], 1, "Owner"),
          "%s: the same run again answered %d %s" % (label, status, again))
    server.stop()

    # As a server before digests were kept left them: every main run under "main". Only a
    # run that replays to its stored score on the stages at hand joins their ranking; the
    # rest are ranked apart, and served.
    make_old()
    server = world.Server(db, *OPTIONS, "--data", root)
    answer = main_ranking(server.port)
    check([r["id"] for r in answer["ranking"]] == [now["id"]],
          "%s: after the migration the ranking is %s" % (label, answer))
    apart = main_ranking(server.port, "unknown")
    check(sorted(r["id"] for r in apart["ranking"]) == sorted([first["id"], cut["id"]]),
          "%s: after the migration the runs ranked apart are %s" % (label, apart))
    status, _, text = request(server.port, "GET", "/api/runs/%d" % cut["id"])
    check(status == 200 and text.decode() == CUT, "%s: a run ranked apart is served as %d" % (label, status))
    for query in ("digest=abc", "digest=0123456789ABCDEF", "stages=code:1&digest=" + loaded["digest"]):
        status, _, body = request(server.port, "GET", "/api/ranking?" + query)
        check(status == 422, "%s: a ranking of %s answered %d %s" % (label, query, status, body))
    server.stop()

    # That start was on other stages than the older runs were played on (a forgotten
    # --data): back on their own stages, they take their places again.
    server = world.Server(db, *OPTIONS, "--data", game_data("again-" + label))
    answer = main_ranking(server.port)
    check(answer.get("digest") == loaded["digest"] and
          [r["id"] for r in answer["ranking"]] == [first["id"], cut["id"]],
          "%s: back on the older stages, their ranking is %s" % (label, answer))
    check(main_ranking(server.port, "unknown")["ranking"] == [],
          "%s: runs are still ranked apart on their own stages" % label)
    server.stop()


MAKE_OLD = "UPDATE runs SET stages = 'main' WHERE stages LIKE 'main:%'"


def sqlite_old(db):
    def make_old():
        con = sqlite3.connect(db)
        con.execute(MAKE_OLD)
        con.commit()
        con.close()
    return make_old


def check_sqlite():
    db = os.path.join(world.work_dir(), "stages.db")
    check_store(db, "SQLite", sqlite_old(db))
    con = sqlite3.connect(db)
    left = con.execute("SELECT COUNT(*) FROM runs WHERE stages = 'main'").fetchone()[0]
    con.close()
    check(left == 0, "SQLite: %d runs are left under the bare main" % left)


check_replay_child()
check_sqlite()
pg = world.postgres_or_skip()
check_store(pg.url, "PostgreSQL", lambda: pg.sql(MAKE_OLD))
check(pg.count("SELECT COUNT(*) FROM runs WHERE stages = 'main'") == 0, "PostgreSQL: runs are left under the bare main")
world.stop_all()
print("ok")
