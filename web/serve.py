"""A static file server for the browser build, bound to 127.0.0.1 only.

Browsers compile WebAssembly while it downloads only when it comes as application/wasm,
which older Pythons do not know; every file is sent uncached so a rebuilt game is
picked up by a reload. No world ranking is served here: every /api/ request is answered
204 No Content, which the page reads as that (web/world.js) without a 404 in the console.
"""
import functools
import http.server
import sys


# How much of a POST body is read before the answer: far more than a run takes.
POST_READ_MAX = 4 << 20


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
        self.end_headers()
        return True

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

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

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
