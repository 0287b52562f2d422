"""The desktop's client of a world ranking, zelq-block-world, against small fake servers
on loopback that answer as a hostile server might: text with terminal escapes, an answer
with no end, one trickled a byte a second; and against bad URLs and run files that are
no regular file. Every exchange is bounded: the client by its own --timeout, each run
of it by a subprocess timeout."""

import json
import os
import socket
import subprocess
import threading
import time

import world
from world import check

CLIENT = os.environ["ZELQ_WORLD_BINARY"]
CLIENT_BOUND_S = 60  # far past any --timeout used here: a client still running is hung


class FakeServer:
    """One thread answering each connection with answer(request_bytes, socket)."""

    def __init__(self, answer):
        self.answer = answer
        self.requests = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.url = "http://127.0.0.1:%d" % self.port
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve)
        self.thread.start()
        world._started.append(("fake server", self))

    def _serve(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(5)
                data = b""
                try:
                    while b"\r\n\r\n" not in data:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        data += chunk
                    head, _, body = data.partition(b"\r\n\r\n")
                    length = 0
                    for line in head.split(b"\r\n")[1:]:
                        key, _, value = line.partition(b":")
                        if key.strip().lower() == b"content-length":
                            length = int(value)
                    while len(body) < length:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        body += chunk
                    self.requests.append(head.split(b"\r\n")[0].decode(errors="replace"))
                    self.answer(conn, self.stopping)
                except OSError:
                    pass  # the client went away, as it should from a hostile answer

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=30)
        self.sock.close()


def http_answer(status, body, extra=b""):
    def answer(conn, _stopping):
        conn.sendall(b"HTTP/1.1 %d X\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%s"
                     b"Connection: close\r\n\r\n" % (status, len(body), extra) + body)
    return answer


def client(*args):
    started = time.monotonic()
    done = subprocess.run([CLIENT, *args], capture_output=True, timeout=CLIENT_BOUND_S)
    return done.returncode, done.stdout + done.stderr, time.monotonic() - started


run_file = os.path.join(world.work_dir(), "run.txt")
with open(run_file, "w") as f:
    f.write(world.short_run(1))

# Text from the server is printed without its control characters: a name or an error
# holding an escape sequence that would retitle and clear the terminal, C1 controls and
# bytes that are no UTF-8.
HOSTILE = "Ann\x1b]0;owned\x07\x1b[2J\u009b31m\x7f\r\nEve"
ranking = json.dumps({"ranking": [{"rank": 1, "name": HOSTILE, "score": 10, "draws": 0, "stage": 1,
                                   "ticks": 99, "date": "2026\x1b[2J-01-01", "id": 7}]}).encode()
for what, body, status, args in (
        ("a ranking's name", ranking, 200, ["--world"]),
        ("an error", json.dumps({"error": HOSTILE}).encode(), 422, ["--world"]),
        ("a refusal", json.dumps({"error": HOSTILE}).encode(), 422, ["--send"]),
        ("a body that is no JSON", HOSTILE.encode() + b"\xff\x9b", 500, ["--send"])):
    fake = FakeServer(http_answer(status, body))
    argv = [args[0], fake.url] + ([run_file, "--name", "Ann"] if args[0] == "--send" else [])
    code, out, _ = client(*argv)
    text = out.decode("utf-8", errors="strict")  # no stray bytes either
    controls = [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7f <= ord(c) <= 0x9f]
    check(controls == [] and "Ann?]0;owned??[2J" in text and text.count("\n") <= 2,
          "%s printed raw: %r" % (what, text))
    check(code == (0 if status == 200 else 1), "%s: status %d" % (what, code))
    fake.stop()

# A URL is checked before anything is sent: one line saying what is wrong, status 2;
# a trailing slash, or a path the server's /api lies under, is taken.
fake = FakeServer(http_answer(200, json.dumps({"ranking": []}).encode()))
host = "127.0.0.1:%d" % fake.port
for url, code, said in (("ftp://" + host, 2, "starts with http:// or https://"),
                        ("127.0.0.1", 2, "starts with http:// or https://"),
                        ("http://", 2, "host is missing"),
                        ("http://127.0.0.1:0", 2, "port is a number"),
                        ("http://127.0.0.1:65536", 2, "port is a number"),
                        ("http://127.0.0.1:", 2, "port is a number"),
                        ("http://[::1", 2, "IPv6"),
                        ("http://a b:80", 2, "host is missing or holds"),
                        ("http://user@" + host, 2, "no user name"),
                        ("http://%s/?x=1" % host, 2, "no query"),
                        ("http://%s/a b" % host, 2, "path holds"),
                        ("http://%s/" % host, 0, "/api/ranking?"),
                        ("HTTP://%s//" % host, 0, "/api/ranking?"),
                        ("http://%s/world/" % host, 0, "/world/api/ranking?")):
    before = len(fake.requests)
    got, out, _ = client("--world", url)
    text = out.decode(errors="replace")
    asked = fake.requests[before:]
    if code == 2:
        check(got == 2 and said in text and text.count("\n") == 1 and asked == [],
              "URL %r: status %d, %r" % (url, got, text))
    else:
        check(got == 0 and len(asked) == 1 and (" " + said) in asked[0],
              "URL %r: status %d, %r, asked %r" % (url, got, text, asked))
fake.stop()

# Bounds: a run file that is no regular file is refused at once, a longer one than any
# server takes is not read whole, an answer with no end is cut off, and a server
# trickling a byte a second is left when the whole exchange's time is up.
fake = FakeServer(http_answer(201, b"{}"))
fifo = os.path.join(world.work_dir(), "run.fifo")
os.mkfifo(fifo)
big = os.path.join(world.work_dir(), "big.txt")
with open(big, "wb") as f:
    f.truncate((64 << 20) + 1)
for path, said in (("/dev/zero", "not a regular file"), (fifo, "not a regular file"),
                   (world.work_dir(), "not a regular file"), (big, "longer than 67108864 bytes")):
    code, out, _ = client("--send", fake.url, path, "--name", "Ann")
    check(code == 1 and said in out.decode() and fake.requests == [], "run file %s: %d %r" % (path, code, out))
os.unlink(big)
fake.stop()


def endless(conn, stopping):
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n")
    chunk = b"x" * 65536
    for _ in range(2000):  # 128 MiB at most, should the client take it all
        if stopping.is_set():
            return
        conn.sendall(chunk)


def trickle(conn, stopping):
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")
    for _ in range(100):
        if stopping.wait(1):
            return
        conn.sendall(b"x")


for answer, said in ((endless, "answered more than 1048576 bytes"), (trickle, "did not answer within 3 s")):
    for args in (["--world"], ["--send"]):
        fake = FakeServer(answer)
        argv = [args[0], fake.url] + ([run_file, "--name", "Ann"] if args[0] == "--send" else [])
        code, out, took = client(*(argv + ["--timeout", "3"]))
        check(code == 1 and said in out.decode(), "%s %s: %d %r" % (answer.__name__, args[0], code, out))
        # The trickle would take 100 s; the cut comes after the 3 s asked for, however slowly.
        check(took < 30, "%s %s took %.1f s" % (answer.__name__, args[0], took))
        fake.stop()

for bad in ("0", "601", "x", "3s"):
    code, out, _ = client("--world", "http://127.0.0.1:1", "--timeout", bad)
    check(code == 2 and "--timeout takes" in out.decode(), "--timeout %s: %d %r" % (bad, code, out))

world.stop_all()
print("zelq-block-world: escapes, URLs and bounds checked")
