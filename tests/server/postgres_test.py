"""Two servers on one PostgreSQL of the test's own: 1,000 runs over 32 connections,
every run answered 201 stored exactly once, the same ranking from both; then
PostgreSQL stopped in the middle of a load gives 503s, and runs are stored again once
it is back."""

import time

import world
from world import check, request

pg = world.postgres_or_skip()
# The load comes from one address over 32 connections, more than one player holds.
OPTIONS = ("--posts-per-minute", "0", "--verify-queue", "64", "--cache-ms", "200", "--connections-per-address", "64")
a = world.Server(pg.url, *OPTIONS)
b = world.Server(pg.url, *OPTIONS)
texts = [world.short_run(i) for i in range(1000)]
# A few runs twice, one to each server: stored once, answered 201 once and 200 once.
texts += texts[:20]
answers = world.load([a.port, b.port], texts)
created = [body["id"] for status, body in answers.values() if status == 201]
repeated = [body["id"] for status, body in answers.values() if status == 200]
check(len(created) == 1000 and len(repeated) == 20,
      "1020 sends gave %d 201s and %d 200s: %s" % (len(created), len(repeated), sorted({x[0] for x in answers.values()})))
check(len(set(created)) == 1000 and set(repeated) <= set(created), "a run was stored twice")
check(pg.count("SELECT COUNT(*) FROM runs") == 1000, "PostgreSQL holds other than the 1000 runs")
for run_id in created[:50]:
    status, _, _ = request(b.port, "GET", "/api/runs/%d" % run_id)
    check(status == 200, "run %d cannot be read from the other server" % run_id)
time.sleep(0.3)  # past --cache-ms: each server sees the other's last runs
check(world.ranking(a.port) == world.ranking(b.port), "the two servers show different rankings")

# PostgreSQL stops in the middle of a load: 503s (never a crash), then recovery.
stopped = []


def stop_midway(answers_so_far):
    if not stopped and len(answers_so_far) >= 50:
        pg.stop()
        stopped.append(True)
    return bool(stopped) and len(answers_so_far) >= 150


more = [world.short_run(1000 + i) for i in range(400)]
answers = world.load([a.port, b.port], more, connections=8, stop_after=stop_midway)
statuses = [s for s, _ in answers.values()]
check(503 in statuses, "no 503 while PostgreSQL was down: %s" % sorted(set(statuses)))
check(set(statuses) <= {201, 503}, "answers while PostgreSQL was down: %s" % sorted(set(statuses)))
status, _, _ = request(a.port, "GET", "/healthz")
check(status == 503, "healthz answered %d with PostgreSQL down" % status)
check(a.alive() and b.alive(), "a server died with PostgreSQL")
pg.start()
for server in (a, b):
    status, _, body = world.post_run(server.port, world.short_run(1400 + server.port % 2))
    check(status in (200, 201), "after PostgreSQL came back a run answered %d %s" % (status, body))
    status, _, _ = request(server.port, "GET", "/healthz")
    check(status == 200, "healthz answered %d after PostgreSQL came back" % status)

world.stop_all()
print("ok")
