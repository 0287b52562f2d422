"""Helpers of the world ranking server's tests: a server on a free loopback port with a
temporary SQLite file, a bounded HTTP client, runs made by the simulator's bot, and a
PostgreSQL 15 of the test's own. Everything started here is stopped by stop_all()."""

import http.client
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

SERVER = os.environ["ZELQ_SERVER_BINARY"]
SIM = os.environ["ZELQ_SIM_BINARY"]
SOURCE = os.environ["ZELQ_SOURCE_DIR"]
PG_BIN = "/usr/lib/postgresql/15/bin"

_started = []  # (kind, object) to stop at the end, newest last
# In memory where there is a tmpfs: a commit's fsync then costs nothing, while a kill -9
# of the server still leaves only what it committed.
_work = tempfile.mkdtemp(prefix="zelq-server-test-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
os.chmod(_work, 0o755)
# The tests' own HOME and XDG folders, never the player's.
for var, sub in (("HOME", "home"), ("XDG_DATA_HOME", "home/data"), ("XDG_CONFIG_HOME", "home/config"),
                 ("XDG_CACHE_HOME", "home/cache")):
    os.makedirs(os.path.join(_work, sub), exist_ok=True)
    os.environ[var] = os.path.join(_work, sub)


def work_dir():
    return _work


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    stop_all()
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Server:
    """One zelq-block-server process; its log goes to a file beside the database."""

    def __init__(self, db, *options, listen="127.0.0.1:0"):
        self.db = db
        self.log_path = db + ".log" if not db.startswith("postgresql") else os.path.join(_work, "pg-server.log")
        self.log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([SERVER, "--listen", listen, "--db", db, "--data", SOURCE, *options],
                                     stdout=subprocess.PIPE, stderr=self.log)
        _started.append(("server", self))
        line = self.proc.stdout.readline().decode()
        if not line.startswith("listening on 127.0.0.1:"):
            fail("the server did not start: %r (log %s)" % (line, self.log_path))
        self.port = int(line.rsplit(":", 1)[1])

    def alive(self):
        return self.proc.poll() is None

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        return self.proc.returncode


def request(port, method, path, body=None, headers=None, timeout=60):
    """(status, headers dict, body bytes) of one request on a new connection."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        res = conn.getresponse()
        return res.status, {k.lower(): v for k, v in res.getheaders()}, res.read()
    finally:
        conn.close()


def post_run(port, text, name="tester", headers=None):
    status, hdrs, body = request(port, "POST", "/api/runs?name=" + urllib.parse.quote(name),
                                 text.encode() if isinstance(text, str) else text, headers)
    return status, hdrs, json.loads(body) if body else None


def ranking(port, stages="main", limit=100):
    status, _, body = request(port, "GET", "/api/ranking?stages=%s&limit=%d" % (urllib.parse.quote(stages), limit))
    check(status == 200, "ranking %s answered %d: %s" % (stages, status, body))
    return json.loads(body)["ranking"]


def bot_run(ticks, miss_px=0):
    """A recording of the simulator's bot playing `ticks` ticks, with its trailer, and
    the score the simulator saw: built from the trace's held masks."""
    masks, scores = bot_play(ticks, miss_px)
    return run_length(masks) + "# end tick %d score %d\n" % (len(masks), scores[-1]), scores[-1]


def bot_play(ticks, miss_px=0):
    """The bot's held mask and the score the player sees, tick by tick."""
    trace = os.path.join(_work, "bot-trace.txt")
    script = os.path.join(_work, "bot-start.txt")
    with open(script, "w") as f:
        f.write("1 0\n")
    subprocess.run([SIM, "--data", SOURCE, "--input", script, "--bot", "--bot-miss", str(miss_px), "--ticks",
                    str(ticks), "--trace", trace], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    masks, scores = [], []
    with open(trace) as f:
        for line in f:
            row = json.loads(line)
            masks.append(int(row["held"]))
            # The score the player sees: the stage's while one is played, as the game's trailer.
            scores.append(int(row["stage"]["score"]) if row.get("stage") else int(row["score"]))
    os.unlink(trace)
    return masks, scores


def run_length(masks):
    lines = []
    for m in masks:
        if lines and lines[-1][1] == m:
            lines[-1][0] += 1
        else:
            lines.append([1, m])
    return "".join("%d %d\n" % (n, m) for n, m in lines)


def short_run(i):
    """A distinct play of a few hundred ticks that scores 150 (the server ranks only runs
    that score, and one play once): the bot's start after a wait of its own, then the
    paddle steered up or down for a number of ticks of its own. i from 0 to 1599."""
    wait, steer = 64 + i % 40, i // 40
    mask, held = (1, (steer + 1) // 2) if steer % 2 else (2, steer // 2)
    return "2 0\n1 128\n%d 0\n1 32\n1 66\n1 98\n1 66\n1 98\n6 66\n%d %d\n300 0\n" % (wait, held, mask)


class Postgres:
    """A PostgreSQL 15 cluster in a temporary folder, run as an unprivileged user (the
    tests run as root), listening only on a socket in that folder."""

    def __init__(self):
        self.dir = os.path.join(_work, "pg")
        self.data = os.path.join(self.dir, "data")
        os.makedirs(self.dir)
        self.user = "nobody"
        uid = pwd.getpwnam(self.user).pw_uid
        os.chown(self.dir, uid, -1)
        self._as_user([PG_BIN + "/initdb", "-D", self.data, "-A", "trust", "-U", "zelq", "--no-sync"])
        with open(os.path.join(self.data, "postgresql.conf"), "a") as f:
            f.write("listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = on\n" % self.dir)
        _started.append(("postgres", self))
        self.start()
        self._as_user([PG_BIN + "/createdb", "-h", self.dir, "-U", "zelq", "world"])
        self.url = "postgresql:///world?host=%s&user=zelq" % urllib.parse.quote(self.dir, safe="")

    def _as_user(self, argv):
        if os.getuid() == 0:
            argv = ["runuser", "-u", self.user, "--"] + argv
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def start(self):
        self._as_user([PG_BIN + "/pg_ctl", "-D", self.data, "-l", os.path.join(self.dir, "log"), "-w", "start"])

    def stop(self):
        if os.path.exists(os.path.join(self.data, "postmaster.pid")):
            self._as_user([PG_BIN + "/pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop"])

    def sql(self, sql, db="world"):
        """What psql prints for sql, unaligned and without headings."""
        return subprocess.run((["runuser", "-u", self.user, "--"] if os.getuid() == 0 else []) +
                              ["/usr/bin/psql", "-v", "ON_ERROR_STOP=1", "-h", self.dir, "-U", "zelq", "-d", db,
                               "-tAc", sql], check=True, capture_output=True, text=True).stdout

    def count(self, sql):
        return int(self.sql(sql).strip())

    def create(self, db):
        """A new empty database of this cluster, and its URL."""
        self._as_user([PG_BIN + "/createdb", "-h", self.dir, "-U", "zelq", db])
        return "postgresql:///%s?host=%s&user=zelq" % (db, urllib.parse.quote(self.dir, safe=""))


def postgres_or_skip():
    if not os.path.exists(PG_BIN + "/initdb"):
        print("SKIPPED: no PostgreSQL 15 initdb at %s" % PG_BIN)
        stop_all()
        sys.exit(77)
    return Postgres()


def stop_at_end(kind, obj):
    """Has stop_all() stop obj (a process a test started itself) with the rest: obj.stop()."""
    _started.append((kind, obj))


def stop_all():
    while _started:
        kind, obj = _started.pop()
        try:
            obj.stop(signal.SIGKILL) if kind == "server" else obj.stop()
        except Exception as e:  # a test already failing still stops the rest
            print("could not stop a %s: %s" % (kind, e), file=sys.stderr)
    shutil.rmtree(_work, ignore_errors=True)


def load(ports, texts, connections=32, stop_after=None):
    """Sends every text once over `connections` keep-alive connections spread over the
    servers' ports. Returns {index: (status, body)}; a request that fails on the wire
    is (0, None). stop_after(answers) is called after each answer and may end the load
    early by returning True."""
    import queue
    import threading

    todo = queue.Queue()
    for i in range(len(texts)):
        todo.put(i)
    answers = {}
    errors = []
    lock = threading.Lock()
    done = threading.Event()

    def client(k):
        port = ports[k % len(ports)]
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        while not done.is_set():
            try:
                i = todo.get_nowait()
            except queue.Empty:
                break
            # A connection the server closed between two requests is tried again, on a
            # new one, a bounded number of times; a run stored before its answer was
            # lost then comes back as 200 with its id.
            answer = (0, None)
            for _ in range(3):
                try:
                    conn.request("POST", "/api/runs?name=load%d" % (i % 1000), body=texts[i].encode())
                    res = conn.getresponse()
                    raw = res.read()
                    answer = (res.status, json.loads(raw) if raw else None)
                    break
                except (OSError, http.client.HTTPException, ValueError) as e:
                    errors.append(repr(e))
                    conn.close()
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
                    if done.is_set():
                        break
            with lock:
                answers[i] = answer
                if stop_after is not None and stop_after(answers):
                    done.set()
        conn.close()

    threads = [threading.Thread(target=client, args=(k,)) for k in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    load.errors = errors
    return answers
