"""A write lock held on the SQLite file by another process (a second server, the admin
command, a backup) holds up only writes: a ranking read meanwhile is answered at once
from the server's read connections, and a run sent meanwhile waits for the lock and is
stored when it is released within the busy timeout.

The lock holder is a second process that keeps BEGIN IMMEDIATE until the test tells it
to let go, so "while the lock is held" is an order of events, never a timing."""

import os
import subprocess
import sys
import threading
import time

import world
from world import check, post_run, request

db = os.path.join(world.work_dir(), "lock.db")
server = world.Server(db, "--posts-per-minute", "0", "--cache-ms", "0")
status, _, body = post_run(server.port, world.short_run(0), name="first")
check(status == 201, "the first run answered %d %s" % (status, body))

HOLDER = r"""
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
print("held", flush=True)
sys.stdin.readline()
db.execute("COMMIT")
print("released", flush=True)
"""
holder = subprocess.Popen([sys.executable, "-c", HOLDER, db], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
try:
    check(holder.stdout.readline().strip() == "held", "the second process did not take the write lock")


    def sleeping_threads():
        """Threads of the server in a sleep call: SQLite's busy wait sleeps between tries."""
        found = set()
        task_dir = "/proc/%d/task" % server.proc.pid
        for tid in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, tid, "syscall")) as f:
                    number = f.read().split()[0]
            except OSError:
                continue
            if number in ("35", "230"):  # nanosleep, clock_nanosleep on x86-64
                found.add(tid)
        return found

    before = sleeping_threads()
    answer = {}

    def send():
        answer["post"] = post_run(server.port, world.short_run(1), name="second")
        answer["post_done"] = True

    poster = threading.Thread(target=send)
    poster.start()
    # The run is replayed, then its write waits for the lock: a server thread starts
    # sleeping between tries. Until then a read would prove nothing.
    deadline = time.monotonic() + 60
    waiting = False
    while not waiting and "post_done" not in answer and time.monotonic() < deadline:
        waiting = bool(sleeping_threads() - before)
        time.sleep(0.01)
    check("post_done" not in answer, "the run sent under the lock was answered before the lock was let go: %r"
          % (answer.get("post"),))
    check(waiting, "no server thread waits for the write lock")

    # An uncached ranking while the write waits: answered, and the lock still held.
    status, _, body = request(server.port, "GET", "/api/ranking?stages=main&limit=10")
    check(holder.poll() is None, "the lock holder ended before the ranking was answered")
    check(status == 200 and b"first" in body, "the ranking under the lock answered %d %s" % (status, body[:200]))
    status, _, body = request(server.port, "GET", "/api/runs/1")
    check(status == 200, "a stored run under the lock answered %d" % status)
    check("post_done" not in answer, "the run sent under the lock was answered while the lock was held: %r"
          % (answer.get("post"),))

    holder.stdin.write("release\n")
    holder.stdin.flush()
    check(holder.stdout.readline().strip() == "released", "the second process did not let go of the lock")
    poster.join(timeout=60)
    check(not poster.is_alive(), "the run sent under the lock was never answered")
    status, _, body = answer["post"]
    check(status == 201, "the run sent under the lock answered %d %s" % (status, body))
    names = [e["name"] for e in world.ranking(server.port)]
    check(sorted(names) == ["first", "second"], "the ranking after the lock holds %r" % names)
finally:
    if holder.poll() is None:
        holder.kill()
    holder.wait()
server.stop()
world.stop_all()
print("ok")
