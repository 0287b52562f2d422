"""The page's files from --site, and from the plain web/serve, through real HTTP on
loopback, on a small site made here (no browser build needed): the precompressed copy
web/build wrote is sent byte for byte to a client that takes it, nothing is compressed
per request, hashed names are cached for good, the rest revalidate by ETag, and no
request reaches a file outside the site."""

import gzip
import os
import re
import socket
import subprocess
import sys
import time

import world
from world import check, request

site = os.path.join(world.work_dir(), "site")
os.makedirs(os.path.join(site, "data"))

SCRIPT = "zelq-block.3f2a09c1.js"
script = b"// the game's script\n" + b"var x = 'abcabcabc';\n" * 400
index = b"<!DOCTYPE html><title>t</title><script src=\"" + SCRIPT.encode() + b"\"></script>\n" * 50
# The .br's bytes need not be brotli's for the server, which sends them as they are: any
# bytes told apart from the plain file and the .gz show that this file was the one sent.
script_br = b"\x8b\x1f brotli bytes of the script \x00\xff"
files = {
    SCRIPT: script,
    SCRIPT + ".br": script_br,
    SCRIPT + ".gz": gzip.compress(script, mtime=0),
    "index.html": index,
    "index.html.gz": gzip.compress(index, mtime=0),
    # Text with no copy beside it: sent as it is, whatever the client takes.
    "page.0123abcd.js": b"var page = 1;\n" * 500,
    "sw.js": b"// worker\n",
    "data/stage02.png": b"\x89PNG not really",
}
for name, data in files.items():
    with open(os.path.join(site, name), "wb") as f:
        f.write(data)
# A copy older than its file was made from other bytes (the file was edited by hand).
with open(os.path.join(site, "edited.js"), "wb") as f:
    f.write(b"var edited = 2;\n" * 100)
with open(os.path.join(site, "edited.js.br"), "wb") as f:
    f.write(b"brotli bytes of the old file")
os.utime(os.path.join(site, "edited.js.br"), ns=(10**18, 10**18))
os.utime(os.path.join(site, "edited.js"), ns=(10**18 + 1, 10**18 + 1))
# The build writes a copy right after its file: on a file system with coarse times both
# have the same time, and the copy is still this file's.
for name in (SCRIPT, SCRIPT + ".br", SCRIPT + ".gz"):
    os.utime(os.path.join(site, name), ns=(10**18, 10**18))
secret = os.path.join(world.work_dir(), "secret.txt")
with open(secret, "wb") as f:
    f.write(b"outside the site\n")
os.symlink(secret, os.path.join(site, "escape.js"))
os.symlink(os.path.join(site, "sw.js"), os.path.join(site, "inside.js"))
os.mkfifo(os.path.join(site, "pipe.js"))



def serves_the_site(port, label):
    def get(path, headers=None, method="GET"):
        return request(port, method, path, headers=headers, timeout=20)

    def check(condition, message):
        world.check(condition, "%s: %s" % (label, message))

    # The precompressed copy, byte for byte, to a client that takes it; gzip where brotli is
    # refused or not named; the file itself to a client that takes neither.
    IMMUTABLE = "public, max-age=31536000, immutable"
    cases = [
        ("gzip, deflate, br, zstd", "br", script_br),
        ("br", "br", script_br),
        ("br;q=0, gzip", "gzip", files[SCRIPT + ".gz"]),
        ("gzip", "gzip", files[SCRIPT + ".gz"]),
        ("*;q=0.5", "br", script_br),
        ("br;q=0, gzip;q=0", None, script),
        ("identity", None, script),
        (None, None, script),
    ]
    for accept, coding, body in cases:
        status, hdrs, got = get("/" + SCRIPT, {"Accept-Encoding": accept} if accept is not None else {})
        what = "%s with Accept-Encoding %r" % (SCRIPT, accept)
        check(status == 200, "%s answered %d" % (what, status))
        check(got == body, "%s sent %d bytes that are not the expected %s file" % (what, len(got), coding or "plain"))
        check(hdrs.get("content-encoding") == coding, "%s came with Content-Encoding %r" % (what, hdrs.get("content-encoding")))
        check(hdrs.get("vary") == "Accept-Encoding", "%s came with Vary %r" % (what, hdrs.get("vary")))
        check(hdrs.get("content-type") == "text/javascript", "%s came as %r" % (what, hdrs.get("content-type")))
        check(hdrs.get("cache-control") == IMMUTABLE, "%s came with Cache-Control %r" % (what, hdrs.get("cache-control")))
        check(hdrs.get("content-length") == str(len(body)), "%s had Content-Length %r" % (what, hdrs.get("content-length")))

    # HEAD: the headers of the copy GET would send, no body.
    status, hdrs, got = get("/" + SCRIPT, {"Accept-Encoding": "br"}, method="HEAD")
    check(status == 200 and got == b"" and hdrs.get("content-length") == str(len(script_br))
          and hdrs.get("content-encoding") == "br", "HEAD answered %d %s" % (status, hdrs))

    # No file is compressed per request: text with no copy beside it goes out as it is.
    status, hdrs, got = get("/page.0123abcd.js", {"Accept-Encoding": "gzip, deflate, br"})
    check(status == 200 and got == files["page.0123abcd.js"] and "content-encoding" not in hdrs,
          "a script with no precompressed copy came %d with Content-Encoding %r, %d bytes"
          % (status, hdrs.get("content-encoding"), len(got)))
    check("vary" not in hdrs, "a file with no copies came with Vary %r" % hdrs.get("vary"))

    status, hdrs, got = get("/edited.js", {"Accept-Encoding": "br"})
    check(status == 200 and got == b"var edited = 2;\n" * 100 and "content-encoding" not in hdrs,
          "a file edited after its .br was made came %d with Content-Encoding %r" % (status, hdrs.get("content-encoding")))

    # index.html (also as "/") and sw.js: no-cache with an ETag, 304 when it still matches,
    # the whole file again when it does not. The gzip copy has a tag of its own.
    for path, accept in (("/", "gzip, br"), ("/index.html", "gzip, br"), ("/index.html", None), ("/sw.js", "br")):
        headers = {"Accept-Encoding": accept} if accept else {}
        status, hdrs, got = get(path, headers)
        tag = hdrs.get("etag", "")
        check(status == 200 and hdrs.get("cache-control") == "no-cache" and tag.startswith('"'),
              "%s answered %d with Cache-Control %r, ETag %r" % (path, status, hdrs.get("cache-control"), tag))
        status, hdrs304, got304 = get(path, dict(headers, **{"If-None-Match": tag}))
        check(status == 304 and got304 == b"" and hdrs304.get("etag") == tag
              and hdrs304.get("cache-control") == "no-cache",
              "%s with its own ETag answered %d %s" % (path, status, hdrs304))
        status, _, again = get(path, dict(headers, **{"If-None-Match": '"stale"'}))
        check(status == 200 and again == got, "%s with a stale ETag answered %d" % (path, status))
    _, plain_hdrs, plain = get("/index.html")
    _, gz_hdrs, gz = get("/index.html", {"Accept-Encoding": "gzip"})
    check(plain == index and gz == files["index.html.gz"] and gz_hdrs.get("content-encoding") == "gzip",
          "index.html's two copies were not sent as they are")
    check(plain_hdrs["etag"] != gz_hdrs["etag"], "index.html and its gzip copy share the ETag %s" % plain_hdrs["etag"])

    status, hdrs, got = get("/data/stage02.png", {"Accept-Encoding": "br"})
    check(status == 200 and got == files["data/stage02.png"] and hdrs.get("content-type") == "image/png"
          and hdrs.get("cache-control") == "no-cache", "data/stage02.png answered %d %s" % (status, hdrs))

    # A link inside the site to a file inside it is served; nothing outside it ever is.
    status, _, got = get("/inside.js")
    check(status == 200 and got == files["sw.js"], "a link to a file inside the site answered %d" % status)
    for path in ("/../secret.txt", "/%2e%2e/secret.txt", "/data/%2e%2e/%2e%2e/secret.txt", "/%2e%2e%2fsecret.txt",
                 "/data/..%2f..%2fsecret.txt", "/escape.js", "/pipe.js", "/data", "/data/", "/.%2e/secret.txt",
                 "/" + SCRIPT + "%00", "/nothing.js"):
        status, _, got = get(path, {"Accept-Encoding": "br"})
        check(status in (400, 404) and b"outside the site" not in got, "%s answered %d %r" % (path, status, got[:60]))


server = world.Server(os.path.join(world.work_dir(), "site.db"), "--site", site)
serves_the_site(server.port, "zelq-block-server --site")
check(server.alive(), "the server died serving the site")



def take_slowly(port, path, pause_first_s, chunk, pause_s):
    """Reads one GET's answer through a small receive buffer, a chunk at a time: the bytes
    of the body that arrived, and the Content-Length that was promised."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
        s.settimeout(60)
        s.connect(("127.0.0.1", port))
        s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
        time.sleep(pause_first_s)
        got = b""
        while True:
            part = s.recv(chunk)
            if not part:
                break
            got += part
            time.sleep(pause_s)
    head, _, body = got.partition(b"\r\n\r\n")
    length = re.search(rb"(?i)content-length: *(\d+)", head)
    return body, int(length.group(1)) if length else -1


# A file larger than the sockets' buffers: a client that keeps taking it gets it whole
# however long that takes past --request-timeout-ms, and one that stops taking it is let
# go, logged as cut, not as served.
big = os.urandom(4 << 20)
with open(os.path.join(site, "big.0123abcd.data"), "wb") as f:
    f.write(big)
slow_server = world.Server(os.path.join(world.work_dir(), "slow.db"), "--site", site, "--request-timeout-ms", "1000")
body, length = take_slowly(slow_server.port, "/big.0123abcd.data", 0, 64 << 10, 0.03)
check(length == len(big) and body == big,
      "a client taking the file at about 2 MB/s got %d of %d bytes" % (len(body), length))
body, length = take_slowly(slow_server.port, "/big.0123abcd.data", 4, 1 << 20, 0)
check(length == len(big) and len(body) < len(big), "a client that stopped reading was held: %d bytes" % len(body))
slow_server.stop()
with open(slow_server.log_path, errors="replace") as f:
    lines = [line for line in f if "/big.0123abcd.data" in line]
check(len(lines) == 2 and " 200 " in lines[0] and " 200 cut " in lines[1],
      "the log does not tell the whole answer from the cut one: %r" % lines)

# web/serve's server, on a free port: stopped before the end whatever happens.
serve = subprocess.Popen([sys.executable, os.path.join(world.SOURCE, "web", "serve.py"), "0", site],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
try:
    line = serve.stdout.readline().decode()
    found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    check(found is not None, "web/serve.py did not start: %r" % line)
    serves_the_site(int(found.group(1)), "web/serve")
    check(serve.poll() is None, "web/serve.py died serving the site")
finally:
    serve.terminate()
    serve.wait(timeout=30)

world.stop_all()
print("ok")
