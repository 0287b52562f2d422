"""A static file server for the browser build, bound to 127.0.0.1 only.

It serves the site as the world server's --site does (docs/site.md): the .br or .gz copy
that web/build wrote beside a file when the browser takes it, never compressing per
request; names with a content hash with a year's cache, every other file with no-cache
and an ETag (a reload picks up a rebuilt game). Browsers compile WebAssembly while it
downloads only when it comes as application/wasm, which older Pythons do not know. No
world ranking is served here: every /api/ request is answered 204 No Content, which the
page reads as that (web/world.js) without a 404 in the console.
"""
import functools
import http.server
import os
import re
import stat
import sys
import urllib.parse


# How much of a POST body is read before the answer: far more than a run takes.
POST_READ_MAX = 4 << 20
# The longest request path a site file may have, and the bytes its name may hold.
PATH_MAX = 256
NAME = re.compile(r"^[A-Za-z0-9_./-]+$")
HASHED = re.compile(r"[^/]\.[0-9a-f]{8}\.[^./]+$")
IMMUTABLE = "public, max-age=31536000, immutable"
COPIES = ((("br",), ".br", "br"), (("gzip", "x-gzip"), ".gz", "gzip"))


def site_file_name(path):
    """The site-relative name of a decoded request path, or None when it names no site
    file: too long, an empty, "." or ".." part, a hidden part, a byte not allowed."""
    if not path.startswith("/") or len(path) > PATH_MAX:
        return None
    name = path[1:]
    if name == "" or name.endswith("/"):
        name += "index.html"
    if not NAME.match(name) or any(part == "" or part.startswith(".") for part in name.split("/")):
        return None
    return name


def accepted(header, codings):
    """True when an Accept-Encoding header takes one of `codings` (q=0 refuses; "*"
    stands for those not named)."""
    named = star = None
    for item in (header or "").split(","):
        coding, *params = [part.strip() for part in item.split(";")]
        ok = not any(re.fullmatch(r"[qQ]=0(\.0*)?", p) for p in params)
        if coding.lower() in codings:
            named = bool(named) or ok
        elif coding == "*":
            star = ok
    return named if named is not None else bool(star)


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
        ".webmanifest": "application/manifest+json",
    }

    def _no_world_ranking(self):
        if not self.path.startswith("/api/"):
            return False
        self.send_response(204)
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        return True

    def _open(self, name):
        """An open regular file inside the site and its status, or (None, None); a link
        that leads out of the site is not followed."""
        root = os.path.realpath(self.directory)
        real = os.path.realpath(os.path.join(root, name))
        if not real.startswith(root + os.sep):
            return None, None
        try:
            f = open(real, "rb", opener=lambda p, flags: os.open(p, flags | os.O_NOFOLLOW | os.O_NONBLOCK))
        except OSError:
            return None, None
        st = os.fstat(f.fileno())
        if not stat.S_ISREG(st.st_mode):
            f.close()
            return None, None
        return f, st

    def send_head(self):
        path = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0])
        name = site_file_name(path)
        plain, st = self._open(name) if name else (None, None)
        if plain is None:
            self.send_error(404, "File not found")
            return None
        sent, sent_st, coding, variants = plain, st, None, False
        for codings, suffix, label in COPIES:
            copy, copy_st = self._open(name + suffix)
            if copy is None:
                continue
            if copy_st.st_mtime_ns < st.st_mtime_ns:
                copy.close()  # made from other bytes: the file was edited since
                continue
            variants = True
            if coding is None and accepted(self.headers.get("Accept-Encoding"), codings):
                sent, sent_st, coding = copy, copy_st, label
            else:
                copy.close()
        if sent is not plain:
            plain.close()
        etag = '"%x-%x"' % (sent_st.st_size, sent_st.st_mtime_ns)
        tags = [t.strip().removeprefix("W/") for t in (self.headers.get("If-None-Match") or "").split(",")]
        fresh = "*" in tags or etag in tags
        self.send_response(304 if fresh else 200)
        self.send_header("Cache-Control", IMMUTABLE if HASHED.search(name) else "no-cache")
        self.send_header("ETag", etag)
        if variants:
            self.send_header("Vary", "Accept-Encoding")
        if fresh:
            self.end_headers()
            sent.close()
            return None
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Content-Type", self.guess_type(name))
        self.send_header("Content-Length", str(sent_st.st_size))
        self.end_headers()
        return sent

    def do_GET(self):
        if not self._no_world_ranking():
            super().do_GET()

    def do_HEAD(self):
        if not self._no_world_ranking():
            super().do_HEAD()

    def do_POST(self):
        # The body is read first, up to a run's size and more: a socket closed on unread
        # bytes is reset, and the browser may lose the answer with it.
        try:
            length = min(int(self.headers.get("Content-Length") or 0), POST_READ_MAX)
        except ValueError:
            length = 0
        while length > 0:
            chunk = self.rfile.read(min(length, 65536))
            if not chunk:
                break
            length -= len(chunk)
        if not self._no_world_ranking():
            self.send_error(501, "Unsupported method")

    def log_message(self, format, *args):
        pass  # one line per file would drown the address the player needs


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: serve.py PORT FOLDER")
    port = int(sys.argv[1])
    handler = functools.partial(Handler, directory=sys.argv[2])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    print(f"ZELQ block: http://127.0.0.1:{server.server_address[1]}/  (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
