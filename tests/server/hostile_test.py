"""Hostile clients against the real server on loopback, a table of cases: each is one
function, bounded in count and time, that attacks the server as a stranger would and
checks the answer, that nothing was stored, and that the server still serves others.
A new case is one more function and one more row in CASES."""

import gzip
import os
import select
import shutil
import socket
import time

import world
from world import check, post_run, ranking, request

db = os.path.join(world.work_dir(), "hostile.db")
# bench/server/run.sh starts the table on a copy of a database it filled, to measure the
# server's memory after it; the tests start on an empty one.
seed = os.environ.get("HOSTILE_SEED_DB")
for end in ("", "-wal") if seed else ():
    if os.path.exists(seed + end):
        shutil.copyfile(seed + end, db + end)
# The read timeout is long here, so a server that waits for a body it should have refused
# is seen waiting, not cut off by the timeout.
server = world.Server(db, "--posts-per-minute", "0", "--read-timeout-ms", "60000")
port = server.port
MAX_HEAD = 16384  # the documented --max-header-bytes
MAX_LINES = 100  # the documented --max-header-lines


def raw(port, data, timeout=10, source=None):
    """Sends data on a new connection and returns the answer's status (None when the
    server closed without one) and the whole answer as far as it came."""
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                 source_address=(source, 0) if source else None)
    try:
        try:
            s.sendall(data)
        except OSError:
            pass  # cut off while sending: the answer, if any, is still read
        return read_answer(s)
    finally:
        s.close()


def read_answer(s):
    answer = b""
    try:
        while b"\r\n\r\n" not in answer or len(answer) < answer_length(answer):
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    except OSError:
        pass
    if not answer.startswith(b"HTTP/1.1 "):
        return None, answer
    return int(answer[9:12]), answer


def answer_length(answer):
    head, _, _ = answer.partition(b"\r\n\r\n")
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            return len(head) + 4 + int(line.split(b":")[1])
    return len(answer) + 1


def stored():
    return len(ranking(port))


def post_head(length, extra):
    return ("POST /api/runs?name=hostile HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: %d\r\n%s\r\n"
            % (port, length, extra)).encode()


def still_serving(what):
    check(server.alive(), "%s: the server died" % what)
    status, _, _ = request(port, "GET", "/healthz", timeout=10)
    check(status == 200, "%s: /healthz answered %d after it" % (what, status))


def peak_memory_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def gzip_bomb():
    # 52 MB of a valid-looking run in 50 KB: refused as sent, never unpacked or stored.
    before = stored()
    unpacked = b"10 0\n" * 10_400_000
    bomb = gzip.compress(unpacked, 9)
    status, _, body = post_run(port, bomb, headers={"Content-Encoding": "gzip"})
    check(status == 415, "a gzip bomb answered %d %s" % (status, body))
    check(stored() == before, "a gzip bomb was stored")
    check(peak_memory_kb(server.proc.pid) * 1024 < len(unpacked),
          "the server's peak memory reached %d kB: it unpacked the bomb" % peak_memory_kb(server.proc.pid))
    # Refused on the headers alone: the answer comes while the body is still unsent.
    status, answer = raw(port, post_head(len(bomb), "Content-Encoding: gzip\r\n"))
    check(status == 415, "gzip headers without their body answered %s %r" % (status, answer[:200]))
    # A client asking whether to send the body hears the refusal, not 100 Continue.
    status, answer = raw(port, post_head(len(bomb), "Content-Encoding: gzip\r\nExpect: 100-continue\r\n"))
    check(status == 415, "gzip headers expecting 100 Continue answered %s %r" % (status, answer[:200]))


def brotli_body():
    # Any bytes said to be brotli: refused before anything tries to decode them.
    before = stored()
    noise = bytes((i * 7919 + 13) % 256 for i in range(4096))
    status, _, body = post_run(port, noise, headers={"Content-Encoding": "br"})
    check(status == 415, "a brotli body answered %d %s" % (status, body))
    status, answer = raw(port, post_head(100000, "Content-Encoding: br\r\n"))
    check(status == 415, "brotli headers without their body answered %s %r" % (status, answer[:200]))
    check(stored() == before, "a brotli body was stored")


def head_of(lines, total=None):
    """A GET /healthz whose head has these header lines (Host first), its padding spread
    over them (one line stays under the parser's own 8 KiB) to make it total bytes."""
    pads = ["X-Pad-%d: y" % i for i in range(lines - 1)]

    def text():
        return "GET /healthz HTTP/1.1\r\nHost: x\r\n" + "".join(p + "\r\n" for p in pads) + "\r\n"

    if total is not None:
        need = total - len(text())
        for i in range(len(pads)):
            add = min(need, 4000)
            pads[i] += "y" * add
            need -= add
    return text().encode()


def header_flood():
    # At the caps the request is served; one line or one byte past them it is 431.
    for what, head, want in (("%d header lines" % MAX_LINES, head_of(MAX_LINES), 200),
                             ("%d header lines" % (MAX_LINES + 1), head_of(MAX_LINES + 1), 431)):
        status, answer = raw(port, head)
        check(status == want, "%s answered %s, not %d: %r" % (what, status, want, answer[:200]))
    for what, head, want in (("a head of %d bytes" % MAX_HEAD, head_of(10, MAX_HEAD), 200),
                             ("a head of %d bytes" % (MAX_HEAD + 1), head_of(10, MAX_HEAD + 1), 431)):
        check(len(head) == int(what.split()[3]), "the case %s is %d bytes" % (what, len(head)))
        status, answer = raw(port, head)
        check(status == want, "%s answered %s, not %d: %r" % (what, status, want, answer[:200]))
    # A flood that never ends its head: cut off at the cap, long before it is all sent.
    for what, line in (("small lines", b"X-Pad: " + b"a" * 50 + b"\r\n"), ("one endless line", b"a" * 1000)):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        sent = 0
        try:
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n" + (b"X-Endless: " if line[0:1] == b"a" else b""))
            while sent < 1_000_000:
                s.sendall(line * 100)
                sent += len(line) * 100
            s.sendall(b"\r\n\r\n")
        except OSError:
            pass
        status, answer = read_answer(s)
        s.close()
        check(status == 431, "a flood of %s answered %s after %d bytes: %r" % (what, status, sent, answer[:200]))
    still_serving("a header flood")


def duplicated_lengths():
    # Two lengths, or a length and chunks: a proxy in front may read another body.
    before = stored()
    run = b"60 0\n6 16\n100 0\n1 4\n"
    for what, extra, body in (
            ("two equal Content-Length", "Content-Length: %d\r\n" % len(run), run),
            ("two different Content-Length", "Content-Length: 3\r\n", run),
            ("Content-Length and chunked", "Transfer-Encoding: chunked\r\n",
             b"%x\r\n%s\r\n0\r\n\r\n" % (len(run), run)),
    ):
        status, answer = raw(port, post_head(len(run), extra) + body)
        check(status == 400, "%s answered %s: %r" % (what, status, answer[:300]))
    check(stored() == before, "a request with two lengths was stored")
    still_serving("duplicated lengths")


def chunked_past_the_limit():
    # Chunks carry no length up front: the body is cut off at --max-body-bytes as it comes.
    before = stored()
    chunk = b"10 0\n" * 13107  # 65,535 bytes
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    try:
        s.sendall(("POST /api/runs?name=hostile HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n").encode())
        for _ in range(24):  # 1.5 MiB, past the documented 1 MiB
            s.sendall(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        s.sendall(b"0\r\n\r\n")
    except OSError:
        pass
    status, answer = read_answer(s)
    s.close()
    check(status == 413, "a chunked body of 1.5 MiB answered %s %r" % (status, answer[:200]))
    check(stored() == before, "a chunked body past the limit was stored")
    still_serving("a chunked body past the limit")


def slow_client():
    # One header byte a second: each within the read timeout, the whole request past its
    # deadline. The slow client is cut off while another is served every second.
    slow_server = world.Server(db, "--read-timeout-ms", "3000", "--request-timeout-ms", "2500")
    slow = socket.create_connection(("127.0.0.1", slow_server.port), timeout=10)
    slow.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
    cut = False
    data = b"X-Slow: " + b"a" * 20
    for i in range(len(data)):
        try:
            slow.sendall(data[i:i + 1])
        except OSError:
            cut = True
            break
        status, _, _ = request(slow_server.port, "GET", "/healthz", timeout=10)
        check(status == 200, "another client was not served beside the slow one")
        # The pause between bytes is a wait for the server to end the connection.
        if select.select([slow], [], [], 1.0)[0]:
            status, answer = read_answer(slow)
            check(status in (None, 408), "the slow client got %s %r" % (status, answer[:200]))
            cut = True
            break
    slow.close()
    check(cut, "a client sending a byte a second was never cut off")
    slow_server.stop()


def connection_cap():
    # The documented 8 connections from one address at once; a ninth is refused at once
    # while another address is served, and once one of the eight ends, the address is
    # served again.
    cap_server = world.Server(db, "--request-timeout-ms", "60000", "--read-timeout-ms", "60000")

    def begun():
        s = socket.create_connection(("127.0.0.1", cap_server.port), timeout=10)
        s.sendall(b"GET /healthz HTTP/1.1\r\n")  # a request begun, never finished
        return s

    held = [begun() for _ in range(8)]
    refused = None
    # The eight are counted as the server's workers take them up, which a loaded machine
    # (the sanitizer build beside another test) may take seconds to do: up to 60 s. A
    # probe's worker may take a slot before the last of the eight's does: that one is then
    # the ninth, answered 429 and closed, and another is begun in its place.
    for _ in range(1200):
        status, answer = raw(cap_server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        if status != 200:
            refused = (status, answer)
            break
        for i, s in enumerate(held):
            if select.select([s], [], [], 0)[0]:
                s.close()
                held[i] = begun()
        time.sleep(0.05)
    if refused is None:
        # Which of the eight the server let go of, if any: a closed one reads as b"" at once.
        closed = []
        for i, s in enumerate(held):
            s.setblocking(False)
            try:
                closed.append((i, s.recv(1, socket.MSG_PEEK)))
            except BlockingIOError:
                pass
            except OSError as e:
                closed.append((i, str(e)))
        check(False, "a ninth connection was served; of the eight, the server had closed: %s" % (closed,))
    check(refused[0] in (None, 429), "a ninth connection was answered %s" % (refused,))
    status, answer = raw(cap_server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", source="127.0.0.2")
    check(status == 200, "another address was not served beside the eight: %s %r" % (status, answer[:200]))
    held.pop().close()
    status = None
    for _ in range(100):
        status, _ = raw(cap_server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        if status == 200:
            break
        time.sleep(0.05)
    check(status == 200, "the address was not served again after one of its connections ended")
    for s in held:
        s.close()
    cap_server.stop()


def behind_a_proxy():
    # X-Forwarded-For is a header anyone can write: believed only from a trusted proxy,
    # and then only its last hop (the one the proxy added). An IPv6 client counts by its /64.
    # The page's origin is the public one given, whatever Host the proxy passes on.
    plain = world.Server(db, "--posts-per-minute", "1")
    for i, forwarded in enumerate(("10.1.1.1", "10.2.2.2")):
        status, _, body = post_run(plain.port, world.short_run(700 + i), headers={"X-Forwarded-For": forwarded})
        check(status == (201 if i == 0 else 429), "untrusted X-Forwarded-For %s answered %d %s" % (forwarded, status, body))
    plain.stop()
    proxied = world.Server(db, "--posts-per-minute", "1", "--trust-proxy", "127.0.0.0/8",
                           "--public-origin", "https://world.example")
    for i, (forwarded, want) in enumerate((("10.1.1.1", 201), ("10.2.2.2, 10.1.1.1", 429), ("10.1.1.1, 10.2.2.2", 201),
                                           ("2001:db8::1", 201), ("2001:db8::ffff", 429), ("2001:db8:0:1::1", 201))):
        status, _, body = post_run(proxied.port, world.short_run(710 + i), headers={"X-Forwarded-For": forwarded})
        check(status == want, "X-Forwarded-For %s from a trusted proxy answered %d, not %d: %s"
              % (forwarded, status, want, body))
    for i, (origin, want) in enumerate((("https://world.example", 201), ("http://127.0.0.1:%d" % proxied.port, 403),
                                        ("https://world.example.evil", 403))):
        status, _, body = post_run(proxied.port, world.short_run(720 + i),
                                   headers={"X-Forwarded-For": "10.3.3.%d" % i, "Origin": origin})
        check(status == want, "a POST from %s behind --public-origin answered %d %s" % (origin, status, body))
    proxied.stop()
    with open(proxied.log_path) as f:
        log = f.read()
    check(" 10.2.2.2 POST /api/runs 201 " in log, "the log does not name the forwarded client:\n" + log[-1000:])


def control_characters_in_the_method():
    # The log is one line per request, whatever the method holds; the rest of a request
    # the parser refused is not read as more requests.
    status, answer = raw(port, b"G\x1b[2J\x1b]0;owned\x07ET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
    check(status == 400, "a method with control characters answered %s %r" % (status, answer[:200]))
    logged = b""
    for _ in range(100):  # the line is written as the answer leaves
        with open(server.log_path, "rb") as f:
            logged = f.read()
        if b"owned" in logged:
            break
        time.sleep(0.1)
    check(b"G?[2J?]0;owned?ET " in logged and b"\x1b" not in logged and b"\x07" not in logged,
          "the log shows the method raw: %r" % logged[-300:])
    check(b"Host:" not in logged, "the refused request's headers were read as requests: %r" % logged[-300:])


CASES = [
    ("gzip bomb", gzip_bomb),
    ("brotli body", brotli_body),
    ("header flood", header_flood),
    ("duplicated lengths", duplicated_lengths),
    ("chunked past the limit", chunked_past_the_limit),
    ("slow client", slow_client),
    ("connection cap", connection_cap),
    ("behind a proxy", behind_a_proxy),
    ("control characters in the method", control_characters_in_the_method),
]

# HOSTILE_CASES="gzip bomb,header flood" runs only those (to watch one fail on old code).
only = [n for n in os.environ.get("HOSTILE_CASES", "").split(",") if n]
for name, case in CASES:
    if only and name not in only:
        continue
    started = time.monotonic()
    case()
    print("%s: ok (%.1f s)" % (name, time.monotonic() - started))

with open("/proc/%d/status" % server.proc.pid) as f:
    print("server memory after the table: " + " ".join(
        line.split(":")[0] + " " + line.split(":")[1].strip() for line in f if line.startswith(("VmRSS", "VmHWM"))))
world.stop_all()
print("ok")
