"""The world ranking's API through real HTTP on loopback: runs that replay are stored
with the score the server saw, everything else is refused with its status, and the
server stays up through a table of bad input."""

import json
import os
import shutil
import socket
import subprocess

import world
from world import check, post_run, ranking, request

db = os.path.join(world.work_dir(), "world.db")
server = world.Server(db, "--posts-per-minute", "0")
port = server.port

# Truth: a bot run from the simulator is stored with the simulator's own score.
bot_text, bot_score = world.bot_run(3000)
check(bot_score > 0, "the bot scored nothing in 3000 ticks")
status, _, body = post_run(port, bot_text, "bot")
check(status == 201, "bot run answered %d %s" % (status, body))
check(body["score"] == bot_score and body["rank"] == 1, "bot run stored as %s, the simulator saw %d" % (body, bot_score))
bot_id = body["id"]

# The same recording again: the existing id, 200, nothing stored twice.
status, _, again = post_run(port, bot_text, "someone else")
check(status == 200 and again["id"] == bot_id, "a run sent twice answered %d %s" % (status, again))

# The repository's recorded test run (no trailer: the score is the one the replay saw).
with open(os.path.join(world.SOURCE, "tests/sim_hashes/input.txt")) as f:
    recorded = f.read()
status, _, body = post_run(port, recorded, "recorded")
check(status == 201, "the recorded test run answered %d %s" % (status, body))

# A forged trailer: 422 with both numbers, and nothing stored.
forged = bot_text.replace("score %d\n" % bot_score, "score %d\n" % (bot_score + 1000))
status, _, body = post_run(port, forged, "forger")
check(status == 422 and body.get("claimed_score") == bot_score + 1000 and body.get("score") == bot_score,
      "a forged trailer answered %d %s" % (status, body))

# Other data: a run whose header names other main stages is refused, and so is a set
# run, which cannot be checked without its folder; nothing is stored.
for header, what in (("# zelq-block run 2\n# stages main 0123456789abcdef\n", "other stages"),
                     ("# zelq-block run 2\n# stages set mine 0123456789abcdef\n", "a set")):
    status, _, body = post_run(port, header + world.short_run(500), "other")
    check(status == 422 and body.get("error"), "a run on %s answered %d %s" % (what, status, body))

# The ranking: both runs, best first, names as sent, the run's recording as text.
rows = ranking(port)
check([r["name"] for r in rows][:1] == ["bot"] and len(rows) == 2, "ranking after two runs: %s" % rows)
check(all(set(r) >= {"rank", "name", "score", "stage", "ticks", "date", "id", "draws"} for r in rows),
      "ranking rows lack fields: %s" % rows)
status, headers, text = request(port, "GET", "/api/runs/%d" % bot_id)
check(status == 200 and text.decode() == bot_text, "run %d came back as %d" % (bot_id, status))
check(headers.get("access-control-allow-origin") == "*", "GET lacks Access-Control-Allow-Origin: *")
status, _, _ = request(port, "GET", "/api/runs/999999")
check(status == 404, "an unknown run answered %d" % status)
status, _, body = request(port, "GET", "/healthz")
check(status == 200, "healthz answered %d %s" % (status, body))

# The desktop's client: sends a run file and prints the answer; prints the top 20.
client = os.environ.get("ZELQ_WORLD_BINARY")
if client:
    url = "http://127.0.0.1:%d" % port
    run_file = os.path.join(world.work_dir(), "client-run.txt")
    for text, name, code, said in ((world.short_run(400), "Client", 0, "stored: place"),
                                   (world.short_run(400), "Again", 0, "already stored as Client's run"),
                                   (forged, "Client", 1, "claimed %d" % (bot_score + 1000)),
                                   (world.short_run(401), "<b>", 1, "refused (422)")):
        with open(run_file, "w") as f:
            f.write(text)
        sent = subprocess.run([client, "--send", url, run_file, "--name", name], capture_output=True, text=True)
        check(sent.returncode == code and said in sent.stdout + sent.stderr,
              "zelq-block-world --send answered %d: %s%s" % (sent.returncode, sent.stdout, sent.stderr))
    table = subprocess.run([client, "--world", url], capture_output=True, text=True)
    check(table.returncode == 0 and " bot " in table.stdout and "Client" in table.stdout,
          "zelq-block-world --world: %s%s" % (table.stdout, table.stderr))
    gone = subprocess.run([client, "--world", "http://127.0.0.1:1"], capture_output=True, text=True)
    check(gone.returncode == 1 and "cannot be reached" in gone.stderr, "no server: %s" % gone.stderr)
    # The game's own --send and --world hand over to that client, with the same answers.
    game = os.environ["ZELQ_GAME_BINARY"]
    with open(run_file, "w") as f:
        f.write(world.short_run(402))
    sent = subprocess.run([game, "--send", url, run_file, "--name", "Game"], capture_output=True, text=True)
    check(sent.returncode == 0 and "stored: place" in sent.stdout,
          "zelq-block --send answered %d: %s%s" % (sent.returncode, sent.stdout, sent.stderr))
    table = subprocess.run([game, "--world", url], capture_output=True, text=True)
    check(table.returncode == 0 and "Game" in table.stdout, "zelq-block --world: %s%s" % (table.stdout, table.stderr))
    # Without the client beside it or on the PATH, the game says where it comes from.
    lone = os.path.join(world.work_dir(), "lone")
    os.makedirs(lone, exist_ok=True)
    shutil.copy(game, lone)
    alone = subprocess.run([os.path.join(lone, os.path.basename(game)), "--world", url], capture_output=True,
                           text=True, env=dict(os.environ, PATH="/nonexistent"))
    check(alone.returncode == 1 and "zelq-block-server" in alone.stderr, "no client: %s" % alone.stderr)

# Other origins: a page elsewhere may not send runs unless allowed.
status, headers, body = post_run(port, world.short_run(1), "cors", {"Origin": "http://elsewhere.example"})
check(status == 403, "a POST from another origin answered %d %s" % (status, body))
# The refusal is readable by that page, so it can say why rather than "cannot be reached".
check(headers.get("access-control-allow-origin") == "*", "the 403 is hidden from the page: %s" % headers)
status, headers, body = post_run(port, world.short_run(1), "cors", {"Origin": "http://127.0.0.1:%d" % port})
check(status == 201 and headers.get("access-control-allow-origin") == "http://127.0.0.1:%d" % port,
      "a POST from the server's own origin answered %d %s" % (status, body))
# The own origin is the whole origin: a site whose name merely starts with this server's
# host and port is another site, for a POST and for its preflight.
evil = "http://127.0.0.1:%d.evil.example" % port
status, headers, body = post_run(port, world.short_run(2), "cors", {"Origin": evil})
check(status == 403 and headers.get("access-control-allow-origin") != evil,
      "a POST from %s answered %d %s" % (evil, status, body))
for origin, want in ((evil, 403), ("http://127.0.0.1:%d" % port, 204)):
    status, headers, _ = request(port, "OPTIONS", "/api/runs",
                                 headers={"Origin": origin, "Access-Control-Request-Method": "POST"})
    check(status == want and (want == 403) == (headers.get("access-control-allow-origin") != origin),
          "a preflight from %s answered %d %s" % (origin, status, headers))

# Bad input, a table: each gets its status and the server stays up.
million = "1" * 1000000
BAD = [
    # what, method, path, body, status
    ("empty body", "POST", "/api/runs?name=a", b"", 422),
    ("binary garbage", "POST", "/api/runs?name=a", bytes(range(256)) * 4, 422),
    ("1 MiB + 1", "POST", "/api/runs?name=a", b"0" * (1024 * 1024 + 1), 413),
    ("a 3-hour run", "POST", "/api/runs?name=a", b"675000 0\n", 422),
    ("a line of a million digits", "POST", "/api/runs?name=a", (million + " 0\n").encode(), 422),
    ("no name", "POST", "/api/runs", b"10 0\n", 422),
    ("a name with markup", "POST", "/api/runs?name=%3Cb%3Ex%3C%2Fb%3E", b"10 0\n", 422),
    ("a name with a control character", "POST", "/api/runs?name=a%0Ab", b"10 0\n", 422),
    ("a name with SQL quotes", "POST", "/api/runs?name=a%27%3B%20DROP%20TABLE%20runs%3B--", b"10 0\n", 422),
    ("a name of 17 characters", "POST", "/api/runs?name=" + "x" * 17, b"10 0\n", 422),
    ("a name of spaces", "POST", "/api/runs?name=%20%20%20", b"10 0\n", 422),
    ("a name of bad UTF-8", "POST", "/api/runs?name=%C3%28", b"10 0\n", 422),
    ("a name of Hangul fillers", "POST", "/api/runs?name=%E3%85%A4%E1%85%9F", b"10 0\n", 422),
    ("a name of a vulgar fraction", "POST", "/api/runs?name=%C2%BD", b"10 0\n", 422),
    ("unknown stages", "GET", "/api/ranking?stages=set:mine", None, 422),
    ("a malformed stage code", "GET", "/api/ranking?stages=code:%27%3B", None, 422),
    ("limit=1000000", "GET", "/api/ranking?limit=1000000", None, 422),
    ("limit=-1", "GET", "/api/ranking?limit=-1", None, 422),
    ("limit=x", "GET", "/api/ranking?limit=x", None, 422),
    ("a run id too long", "GET", "/api/runs/12345678901234567890", None, 404),
    ("an unknown path", "GET", "/api/nothing", None, 404),
]
for what, method, path, body, want in BAD:
    status, headers, answer = request(port, method, path, body)
    check(status == want, "%s: answered %d, not %d: %s" % (what, status, want, answer[:200]))
    check(headers.get("content-type", "").startswith("application/json") and "error" in json.loads(answer),
          "%s: the answer is no JSON error: %s" % (what, answer[:200]))
    check(server.alive(), "%s: the server died" % what)
    # A refused name says so, so that the page asks for another instead of keeping it.
    check((json.loads(answer).get("field") == "name") == what.startswith(("a name", "no name")),
          "%s: the answer names the wrong field: %s" % (what, answer[:200]))

# Names of any script, trimmed, are fine.
for k, (name, stored) in enumerate(((" Zoë 北京 ", "Zoë 北京"), ("a-b_c.d 9", "a-b_c.d 9"), ("Ωмега١٢٣", "Ωмега١٢٣"))):
    status, _, body = post_run(port, world.short_run(300 + k), name)
    check(status == 201, "the name %r answered %d %s" % (name, status, body))
    status, _, row = request(port, "GET", "/api/ranking?limit=100")
    check(any(r["name"] == stored and r["id"] == body["id"] for r in json.loads(row)["ranking"]),
          "the name %r is not stored as %r" % (name, stored))

# A stage-code run is ranked under its code, not in the main ranking.
code = "1.11.111"
status, _, body = post_run(port, "# zelq-block run 2\n# stages code %s\n" % code + world.short_run(501), "coder")
check(status == 201 and body["stages"] == "code:" + code, "a code run answered %d %s" % (status, body))
code_rows = ranking(port, "code:" + code)
check([r["id"] for r in code_rows] == [body["id"]], "the code ranking is %s" % code_rows)
check(all(r["id"] != body["id"] for r in ranking(port)), "a code run shows in the main ranking")

# Nothing refused was stored, and the table is still whole after the SQL quotes.
rows = ranking(port)
check(len(rows) == (8 if client else 6), "expected %d stored runs, found %d" % (8 if client else 6, len(rows)))

# The log: one line per request, never the body.
server.stop()
with open(server.log_path) as f:
    log = f.read()
check(" POST /api/runs 201 " in log and "GET /healthz 200" in log, "the log lacks request lines:\n" + log[-2000:])
check("end tick" not in log and million[:100] not in log, "the log shows a request's body")

# Moderation from the server's machine, on the same store.
def admin(*args):
    return subprocess.run([world.SERVER, "--db", db, "admin", *args], capture_output=True, text=True)

listed = admin("list")
check(listed.returncode == 0 and "bot" in listed.stdout, "admin list: %s %s" % (listed.stdout, listed.stderr))
check(admin("rename", str(bot_id), "Renamed").returncode == 0, "admin rename failed")
check(admin("rename", str(bot_id), "<script>").returncode == 2, "admin rename took a bad name")
check(admin("remove", "999999").returncode == 1, "admin remove of an unknown run succeeded")
# Admin commands only look at a database: a missing one (a path mistyped, or --db left
# out) is one line and status 2, and none is made.
missing = os.path.join(world.work_dir(), "nowhere", "world.db")
default_db = os.path.join(os.environ["XDG_DATA_HOME"], "zelq-block-server", "world.db")
for where, command in ((["--db", missing], ["list"]), (["--db", missing], ["remove", "1"]),
                       (["--db", db + "-missing"], ["rename", "1", "Ann"]), ([], ["list"])):
    done = subprocess.run([world.SERVER, *where, "admin", *command], capture_output=True, text=True)
    check(done.returncode == 2 and "no database at" in done.stderr and done.stderr.count("\n") == 1 and
          not any(os.path.exists(p) for p in (missing, os.path.dirname(missing), db + "-missing", default_db)),
          "admin %s %s: %d %r" % (where, command, done.returncode, done.stderr))
server = world.Server(db, "--posts-per-minute", "0")
rows = ranking(server.port)
check(rows[0]["name"] == "Renamed", "the rename is not shown: %s" % rows[0])
check(admin("remove", str(bot_id)).returncode == 0, "admin remove failed")
status, _, _ = request(server.port, "GET", "/api/runs/%d" % bot_id)
check(status == 404, "a removed run is still served")

# The manual's curl command as pasted, with curl's own form content type, for a run of
# 20 KB: each tick of a bot run on a line of its own, the same play spelled long.
curl = shutil.which("curl")
if curl:
    short_text, long_score = world.bot_run(5000)
    long_text = "".join("1 %s\n" % line.split()[1] * int(line.split()[0]) if not line.startswith("#") else line + "\n"
                        for line in short_text.splitlines())
    check(len(long_text) > 20000, "the long spelling is only %d bytes" % len(long_text))
    run_file = os.path.join(world.work_dir(), "curl-run.txt")
    with open(run_file, "w") as f:
        f.write(long_text)
    sent = subprocess.run([curl, "-sS", "--data-binary", "@" + run_file,
                           "http://127.0.0.1:%d/api/runs?name=Ann" % server.port], capture_output=True, text=True, timeout=60)
    answer = json.loads(sent.stdout) if sent.stdout.startswith("{") else {}
    check(sent.returncode == 0 and answer.get("score") == long_score and "id" in answer,
          "curl --data-binary of a 20 KB run answered %s %s" % (sent.stdout, sent.stderr))
else:
    print("note: no curl, the manual's curl command is not tried")

world.stop_all()
print("ok")
