"""1,000 runs over 32 connections to one server on SQLite: every run answered 201 is
stored exactly once and nothing else is; then kill -9 in the middle of a second load,
and after a restart every run answered 201 is there, whole."""

import os
import signal

import world
from world import check, request

db = os.path.join(world.work_dir(), "load.db")
# The load comes from one address over 32 connections, more than one player holds.
OPTIONS = ("--posts-per-minute", "0", "--verify-queue", "64", "--connections-per-address", "64")
server = world.Server(db, *OPTIONS)
texts = [world.short_run(i) for i in range(1000)]
answers = world.load([server.port], texts)
created = {i: body["id"] for i, (status, body) in answers.items() if status in (200, 201)}
check(len(answers) == 1000 and len(created) == 1000,
      "of 1000 runs, %d were stored: %s %s" % (len(created), sorted({a[0] for a in answers.values()}),
                                               world.load.errors[:3]))
check(len(set(created.values())) == 1000, "two runs got the same id")


def fetch(conn, run_id):
    conn.request("GET", "/api/runs/%d" % run_id)
    res = conn.getresponse()
    return res.status, res.read().decode()


def stored(port, expected):
    """Every run expected ({index: id}) is served back as the text that was sent."""
    conn = world.http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    for i, run_id in expected.items():
        status, text = fetch(conn, run_id)
        check(status == 200 and text == texts_all[i], "run %d (id %d) is not stored whole" % (i, run_id))
    conn.close()


texts_all = texts + [world.short_run(1000 + i) for i in range(600)]
stored(server.port, created)
rows = world.ranking(server.port)
check([r["rank"] for r in rows] == list(range(1, 101)), "the ranking's places are not 1..100")
check(all((a["score"], -a["ticks"], -a["id"]) >= (b["score"], -b["ticks"], -b["id"]) for a, b in zip(rows, rows[1:])),
      "the ranking is out of order")

# kill -9 while runs are being stored; then every run answered 201 is there.
killed = []


def kill_midway(answers_so_far):
    if not killed and sum(1 for a in answers_so_far.values() if a[0] == 201) >= 300:
        server.proc.send_signal(signal.SIGKILL)
        killed.append(True)
    return False


second = world.load([server.port], texts_all[1000:], stop_after=kill_midway)
check(killed, "the server was never killed")
server.stop()
server = world.Server(db, *OPTIONS)
acked = {1000 + i: body["id"] for i, (status, body) in second.items() if status in (200, 201)}
check(len(acked) >= 300, "only %d runs were answered 201 before the kill" % len(acked))
stored(server.port, {**created, **acked})
# Nothing half-stored: every stored run is one of those sent, whole.
total = world.subprocess.run([world.SERVER, "--db", db, "admin", "list"], capture_output=True, text=True).stdout
ids = [int(line.split()[0]) for line in total.splitlines()[1:]]
check(len(ids) >= 1000 + len(acked) and len(ids) <= 2000, "%d runs stored after the kill" % len(ids))
conn = world.http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
sent = set(texts_all)
for run_id in ids:
    status, text = fetch(conn, run_id)
    check(status == 200 and text in sent, "run %d is not one that was sent" % run_id)
conn.close()

world.stop_all()
print("ok")
