"""The limits against bad clients, each driven through real HTTP on loopback: the
per-address rate, the CPU budget, a replay past its wall-clock deadline, the full
verification queue, a slow client cut off by the read timeout while others are served,
and SIGTERM finishing what is in flight."""

import os
import signal
import socket
import threading
import time

import world
from world import check, post_run, request

db = os.path.join(world.work_dir(), "limits.db")

# Rate: three runs a minute from one address, the fourth is 429 with Retry-After.
server = world.Server(db, "--posts-per-minute", "3")
for i in range(3):
    status, _, body = post_run(server.port, world.short_run(i))
    check(status == 201, "run %d within the rate answered %d %s" % (i, status, body))
status, headers, body = post_run(server.port, world.short_run(3))
check(status == 429 and int(headers.get("retry-after", "0")) >= 1, "the fourth run answered %d %s" % (status, body))
server.stop()

# CPU budget: a run of twenty million ticks (allowed here by --max-ticks) needs far
# more than one second of CPU time, and is refused when it has used it.
server = world.Server(db, "--posts-per-minute", "0", "--max-ticks", "100000000", "--cpu-seconds", "1")
status, _, body = post_run(server.port, "20000000 0\n")
check(status == 422 and "CPU" in body["error"], "a run over the CPU budget answered %d %s" % (status, body))
status, _, _ = request(server.port, "GET", "/healthz")
check(status == 200, "the server is not healthy after a run over budget")
server.stop()


def replay_children(parent):
    """The replay children of the server whose process id is parent: only its own, never
    another test's on the same machine, and a process gone while looked at is no child."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                stat = f.read()
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(b")", 1)[1].split()[1])  # the name in parentheses may hold spaces
        if ppid == parent and b"replay-child" in cmdline:
            found.append(int(name))
    return found


# A replay that stands still (stopped here; on a live server, a machine too busy to run
# it) uses no CPU time: the wall-clock deadline (4 x the budget + 10 s) ends it, and the
# answer is 503 to try again, not a refusal of a run that may be good.
# The run is far longer than the budget, so its child lives for at least the budget's two
# CPU seconds: it is there to be found, however busy the machine (a short run's child
# could come and go between two looks).
server = world.Server(db, "--posts-per-minute", "0", "--max-ticks", "100000000", "--cpu-seconds", "2")
stalled = {}
poster = threading.Thread(target=lambda: stalled.update(a=post_run(server.port, "20000000 0\n")))
poster.start()

children = []
for _ in range(3000):
    children = replay_children(server.proc.pid)
    if children:
        break
    time.sleep(0.01)
check(len(children) == 1, "no replay child to stop: %s" % children)
os.kill(children[0], signal.SIGSTOP)
poster.join()
status, headers, body = stalled["a"]
check(status == 503 and int(headers.get("retry-after", "0")) >= 1 and "busy" in body["error"],
      "a replay past its deadline answered %d %s" % (status, body))
server.stop()

# A replay process killed in the middle of a run: that run is 503 to send again, never a
# verdict, and the next run goes to a fresh process and is judged as ever. The first run
# leaves its process waiting for more, so the long run's process is found by its CPU time.
server = world.Server(db, "--posts-per-minute", "0", "--max-ticks", "100000000", "--cpu-seconds", "3",
                      "--verify-jobs", "1")
status, _, body = post_run(server.port, world.short_run(60))
check(status == 201 and body["score"] == 150, "the first run answered %d %s" % (status, body))
kept = replay_children(server.proc.pid)
check(len(kept) == 1, "no replay process kept after a run: %s" % kept)
killed = {}
poster = threading.Thread(target=lambda: killed.update(a=post_run(server.port, "20000000 0\n")))
poster.start()


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid, "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime, after the name


before = cpu_ticks(kept[0])
for _ in range(3000):
    if cpu_ticks(kept[0]) - before >= 20:  # a fifth of a second into the long run
        break
    time.sleep(0.01)
os.kill(kept[0], signal.SIGKILL)
poster.join()
status, headers, body = killed["a"]
check(status == 503 and int(headers.get("retry-after", "0")) >= 1,
      "a run whose replay was killed answered %d %s" % (status, body))
status, _, body = post_run(server.port, world.short_run(61))
check(status == 201 and body["score"] == 150, "the run after a killed replay answered %d %s" % (status, body))
fresh = replay_children(server.proc.pid)
check(len(fresh) == 1 and fresh != kept, "the run after a killed replay was not checked afresh: %s" % fresh)
server.stop()

# --worker-runs: a replay process checks that many runs, then a fresh one takes its place
# (the old one is gone before the run's answer).
server = world.Server(db, "--posts-per-minute", "0", "--verify-jobs", "1", "--worker-runs", "2")
seen = []
for i in range(3):
    status, _, body = post_run(server.port, world.short_run(70 + i))
    check(status == 201 and body["score"] == 150, "run %d of three answered %d %s" % (i, status, body))
    seen.append(replay_children(server.proc.pid))
check(len(seen[0]) == 1 and seen[1] == [] and len(seen[2]) == 1 and seen[2] != seen[0],
      "replay processes after each of three runs with --worker-runs 2: %s" % seen)
server.stop()

# The queue: one verification at a time and none waiting; while a long run is being
# replayed, another run is 503 with Retry-After. The long run is sent first and the
# second only once the long one has held the job for a while, so the order is fixed.
server = world.Server(db, "--posts-per-minute", "0", "--max-ticks", "100000000", "--cpu-seconds", "4",
                      "--verify-jobs", "1", "--verify-queue", "0")
long_answer = {}
long_run = threading.Thread(target=lambda: long_answer.update(a=post_run(server.port, "20000000 0\n")))
long_run.start()
busy = None
for _ in range(15):
    time.sleep(0.2)
    status, headers, body = post_run(server.port, world.short_run(50))
    if status == 503:
        busy = (status, headers, body)
        break
check(busy is not None and int(busy[1].get("retry-after", "0")) >= 1,
      "no 503 while the only job was busy: last answer %d %s" % (status, body))
long_run.join()
# Over its budget (422), or, on a machine too busy to give it four CPU seconds before the
# wall-clock deadline, 503: never stored either way. The budget's own 422 is held above.
check(long_answer["a"][0] in (422, 503), "the long run answered %s" % (long_answer["a"],))
server.stop()

# kill -9 in the middle of a replay: a new server starts on the same port at once and
# takes every connection (the replay's child process holds nothing of the server's, so
# no connection can land on a listening socket left behind).
server = world.Server(db, "--posts-per-minute", "0", "--max-ticks", "100000000", "--cpu-seconds", "3")
port = server.port
def post_and_ignore():
    try:
        world.request(port, "POST", "/api/runs?name=x", b"20000000 0\n", timeout=30)
    except OSError:
        pass


orphan = threading.Thread(target=post_and_ignore)
orphan.start()
time.sleep(0.5)
server.stop(world.signal.SIGKILL)
server = world.Server(db, listen="127.0.0.1:%d" % port)
for _ in range(8):
    try:
        status, _, _ = request(server.port, "GET", "/healthz", timeout=10)
    except OSError as e:
        status = repr(e)
    if status != 200:
        break
check(status == 200, "the server on the same port answered %s" % (status,))
server.stop()
orphan.join()

# Slow client: one byte a second never finishes its request before the read timeout
# ends the connection, and other clients are served meanwhile.
server = world.Server(db, "--read-timeout-ms", "500")
slow = socket.create_connection(("127.0.0.1", server.port))
slow.settimeout(10)
start = time.monotonic()
cut = False
for byte in b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n":
    try:
        slow.sendall(bytes([byte]))
        status, _, _ = request(server.port, "GET", "/healthz", timeout=10)
        check(status == 200, "another client was not served beside the slow one")
        time.sleep(1)
        if slow.recv(1024, socket.MSG_DONTWAIT) == b"":
            cut = True
            break
    except BlockingIOError:
        continue
    except OSError:
        cut = True
        break
check(cut and time.monotonic() - start < 8, "the slow client was not cut off")
slow.close()
server.stop()

# SIGTERM while a run is being replayed: it is answered and stored, then the server
# stops. The signal comes once the run is in its replay: this server has checked no run
# before, so its replay process appears only then (and stays, kept for the next run).
server = world.Server(db, "--posts-per-minute", "0")
answer = {}
sent = threading.Event()


def send_last():
    conn = world.http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    # A play that scores (only those are ranked), then most of a second of idle ticks.
    conn.request("POST", "/api/runs?name=last", body=world.short_run(60).replace("300 0\n", "440000 0\n").encode())
    sent.set()
    res = conn.getresponse()
    answer["a"] = (res.status, world.json.loads(res.read()))


sender = threading.Thread(target=send_last)
sender.start()
sent.wait(30)
for _ in range(3000):
    if replay_children(server.proc.pid):
        break
    time.sleep(0.01)
code = server.stop()
sender.join()
check(code == 0, "the server ended with %s on SIGTERM" % code)
check(answer.get("a", (0,))[0] == 201, "the run in flight at SIGTERM answered %s" % (answer.get("a"),))
server = world.Server(db)
check(any(r["id"] == answer["a"][1]["id"] for r in world.ranking(server.port)), "the last run was not stored")

world.stop_all()
print("ok")
