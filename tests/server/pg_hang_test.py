"""A PostgreSQL that stops answering (its postmaster and backends stopped with SIGSTOP,
as a hung machine or a network gone quiet looks to the server) costs each request a
bounded wait: the ranking and /healthz answer 503, and a request that needs no database
answers at once, while every worker may be waiting on the database. Once PostgreSQL goes
on, so does the server. PostgreSQL is always sent SIGCONT before it is stopped."""

import os
import signal
import threading
import time

import world
from world import check, request

# The server gives a statement 15 s at most (its statement_timeout, then its own wait
# for a database that cannot even cancel), a connection 5 s: far inside this.
ANSWER_BOUND_S = 60
REQUESTS = 12  # more than the server's 8 PostgreSQL connections

pg = world.postgres_or_skip()


def postgres_processes():
    """The postmaster and its children: PostgreSQL's own processes, by its pid file."""
    with open(os.path.join(pg.data, "postmaster.pid")) as f:
        postmaster = int(f.readline())
    found = [postmaster]
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if ppid == postmaster:
            found.append(int(name))
    return found


class Resume:
    """Sends SIGCONT to what was stopped; stop_all() calls it before PostgreSQL's stop."""

    def __init__(self):
        self.stopped = []

    def pause(self):
        for pid in postgres_processes():
            os.kill(pid, signal.SIGSTOP)
            self.stopped.append(pid)

    def stop(self):
        for pid in self.stopped:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        self.stopped = []


resume = Resume()
world._started.append(("resume", resume))
# Every request below comes from this one address at once: the per-address cap is raised.
server = world.Server(pg.url, "--posts-per-minute", "0", "--cache-ms", "0", "--max-connections", "16",
                      "--connections-per-address", "64")
status, _, body = world.post_run(server.port, world.short_run(1))
check(status == 201, "a run before the stop answered %d %s" % (status, body))

resume.pause()
answers = {}


def ask(key, path):
    started = time.monotonic()
    try:
        status, _, _ = request(server.port, "GET", path, timeout=ANSWER_BOUND_S + 30)
    except OSError as e:
        status = repr(e)
    answers[key] = (status, time.monotonic() - started)


threads = [threading.Thread(target=ask, args=(("ranking", i), "/api/ranking")) for i in range(REQUESTS)]
threads += [threading.Thread(target=ask, args=(("run", i), "/api/runs/1")) for i in range(REQUESTS // 2)]
for t in threads:
    t.start()
time.sleep(0.5)  # the database's requests first, so they hold the workers
late = [threading.Thread(target=ask, args=(("healthz", 0), "/healthz")),
        threading.Thread(target=ask, args=(("static", 0), "/no-such-page"))]
for t in late:
    t.start()
for t in threads + late:
    t.join(ANSWER_BOUND_S + 60)

for key, (status, took) in sorted(answers.items()):
    want = 404 if key[0] == "static" else 503
    check(status == want and took < ANSWER_BOUND_S,
          "%s with PostgreSQL stopped answered %s after %.1f s" % (key, status, took))
check(len(answers) == len(threads) + len(late), "requests still waiting: %d of %d answered" %
      (len(answers), len(threads) + len(late)))
check(server.alive(), "the server died with PostgreSQL stopped")

resume.stop()
deadline = time.monotonic() + ANSWER_BOUND_S
status = 0
while time.monotonic() < deadline and status != 200:
    status, _, _ = request(server.port, "GET", "/api/ranking")
    if status != 200:
        time.sleep(0.2)
check(status == 200, "the ranking answered %d after PostgreSQL went on" % status)
world.stop_all()
print("ok")
