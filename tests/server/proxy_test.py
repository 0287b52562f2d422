"""docs/world.md's example of nginx in front of two servers, run as it is written there:
its nginx block and its two servers' command lines are read from the page, and only the
ports, the certificate, the database and the public origin are put in for this machine,
with a small --posts-per-minute.

Through HTTPS, players are told apart by the address nginx saw (each client here comes
from an address of its own in 127.0.0.0/8), whatever X-Forwarded-For they send; the
page's Send is taken and other origins are not; and one rate limit holds across both
servers. nginx runs as an unprivileged user, on a free loopback port, from a folder of
its own."""

import http.client
import os
import pwd
import re
import shlex
import shutil
import socket
import ssl
import subprocess
import time

import world
from world import check, fail

DOC = os.path.join(world.SOURCE, "docs", "world.md")
DOC_SECTION = "nginx in front of two servers"
DOC_HOST = "world.example"
LIMIT = 2  # runs a minute: a spent one comes back only after 30 s, far longer than the test needs
ATTEMPTS = 5  # free ports tried for nginx before giving up
# Each player connects from an address of its own; traffic goes only to 127.0.0.1.
PLAYER_A, PLAYER_B, STRANGER, BIG_SENDER = "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"
MAX_BODY_BYTES = 1048576


def skip(message):
    print("SKIPPED: " + message)
    world.stop_all()
    raise SystemExit(77)


def program(name):
    found = shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin")
    if found is None:
        skip("%s is not installed (scripts/setup.sh installs it with the server's packages)" % name)
    return found


def doc_example():
    """The nginx block and the servers' argument lists of the example in docs/world.md."""
    with open(DOC) as f:
        text = f.read()
    section = re.search(r"^### %s\n(.*?)(?=^##|\Z)" % re.escape(DOC_SECTION), text, re.M | re.S)
    check(section is not None, "docs/world.md has no section %r" % DOC_SECTION)
    blocks = re.findall(r"^```(\w*)\n(.*?)^```$", section.group(1), re.M | re.S)
    nginx = [body for lang, body in blocks if lang == "nginx"]
    shells = [body for lang, body in blocks if lang == "sh"]
    check(len(nginx) == 1 and len(shells) == 1,
          "the example should be one nginx block and one sh block of server command lines, not %d and %d"
          % (len(nginx), len(shells)))
    servers = [shlex.split(line) for line in shells[0].replace("\\\n", " ").splitlines() if line.strip()]
    check(len(servers) == 2 and all(argv[0] == "zelq-block-server" for argv in servers),
          "the example's command lines are not two servers: %r" % servers)
    return nginx[0], [argv[1:] for argv in servers]


def server_options(args, public_origin):
    """The example's --listen and the rest of its options, with this test's origin; --db
    is left out (the test's PostgreSQL takes its place), and so is --listen (port 0)."""
    listen, rest = None, []
    it = iter(args)
    for arg in it:
        if arg in ("--listen", "--db"):
            value = next(it)
            listen = value if arg == "--listen" else listen
        else:
            rest.append(arg.replace("https://" + DOC_HOST, public_origin))
    check(listen is not None, "an example server without --listen: %r" % args)
    return listen, rest


def substitute(pattern, replacement, text, what):
    out, n = re.subn(pattern, replacement, text, flags=re.M)
    check(n == 1, "the example's nginx block should have one %s, has %d" % (what, n))
    return out


def nginx_config(block, upstreams, port, folder, cert, key):
    """The example's block with this machine's ports and certificate, inside the main
    configuration Debian's nginx.conf would give it, its files all in folder."""
    for doc_address, real_port in upstreams:
        block = substitute(r"^(\s*server\s+)%s;" % re.escape(doc_address), r"\g<1>127.0.0.1:%d;" % real_port,
                           block, "upstream server %s" % doc_address)
    block = substitute(r"^(\s*listen\s+)443 ssl;", r"\g<1>127.0.0.1:%d ssl;" % port, block, "listen 443 ssl")
    block = substitute(r"^(\s*ssl_certificate)\s+\S+;", r"\1 %s;" % cert, block, "ssl_certificate")
    block = substitute(r"^(\s*ssl_certificate_key)\s+\S+;", r"\1 %s;" % key, block, "ssl_certificate_key")
    temps = "".join("    %s_temp_path %s;\n" % (t, os.path.join(folder, t)) for t in
                    ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    # Which upstream took each request, for the round robin.
    return ("worker_processes 1;\npid %s;\nerror_log %s;\nevents { worker_connections 64; }\nhttp {\n"
            "    log_format proxied '$remote_addr $upstream_addr $status';\n    access_log %s proxied;\n%s%s}\n"
            % (os.path.join(folder, "nginx.pid"), os.path.join(folder, "error.log"),
               os.path.join(folder, "access.log"), temps, block))


class Nginx:
    """nginx in the foreground, as the unprivileged user when the test runs as root."""

    def __init__(self, binary, folder, config):
        self.folder = folder
        path = os.path.join(folder, "nginx.conf")
        with open(path, "w") as f:
            f.write(config)
        for old in ("nginx.pid", "error.log"):
            if os.path.exists(os.path.join(folder, old)):
                os.unlink(os.path.join(folder, old))
        as_user = {}
        if os.getuid() == 0:
            user = pwd.getpwnam("nobody")
            as_user = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
        self.output = open(os.path.join(folder, "output.log"), "ab")
        self.proc = subprocess.Popen([binary, "-p", folder, "-e", os.path.join(folder, "error.log"), "-c", path,
                                      "-g", "daemon off;"], stdout=self.output, stderr=self.output, **as_user)
        world.stop_at_end("nginx", self)

    def started(self):
        """True once nginx holds its port (its pid file is written after the bind),
        False when it could not bind it, which another program took; fails otherwise."""
        pid_file = os.path.join(self.folder, "nginx.pid")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                log = self.log()
                if "Address already in use" in log:
                    return False
                fail("nginx stopped with status %d:\n%s" % (self.proc.returncode, log))
            try:
                with open(pid_file) as f:
                    if f.read().strip() == str(self.proc.pid):
                        return True
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        fail("nginx did not start in 60 s:\n" + self.log())

    def log(self):
        text = ""
        for name in ("error.log", "output.log"):
            try:
                with open(os.path.join(self.folder, name), errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.output.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def certificate(openssl, folder):
    """A self-signed certificate for the example's host and 127.0.0.1, and its key."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run([openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + DOC_HOST,
                    "-addext", "subjectAltName=DNS:%s,IP:127.0.0.1" % DOC_HOST, "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Proxy:
    """The example running: its two servers on pg, and nginx on a free port in front.
    nginx takes no port 0: a free port is chosen, and another if a program takes it
    first; the servers' public origin names that port, so they start again with it."""

    def __init__(self, nginx_binary, folder, cert, key, block, examples, pg):
        for _ in range(ATTEMPTS):
            self.port = free_port()
            self.public_origin = "https://127.0.0.1:%d" % self.port
            self.servers, upstreams = [], []
            for args in examples:
                listen, options = server_options(args, self.public_origin)
                self.servers.append(world.Server(pg.url, *options, "--posts-per-minute", str(LIMIT)))
                upstreams.append((listen, self.servers[-1].port))
            nginx = Nginx(nginx_binary, folder, nginx_config(block, upstreams, self.port, folder, cert, key))
            if nginx.started():
                break
            for server in self.servers:
                server.stop()
        else:
            fail("nginx found no free port in %d tries:\n%s" % (ATTEMPTS, nginx.log()))
        self.tls = ssl.create_default_context(cafile=cert)

    def https(self, source, method, path, body=None, headers=()):
        """(status, headers, body) of one request through nginx from the address source,
        the certificate checked against the test's own; headers are (name, value) pairs,
        a name given twice sent as two lines."""
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls, timeout=60,
                                           source_address=(source, 0))
        try:
            conn.putrequest(method, path, skip_accept_encoding=True)
            for name, value in headers:
                conn.putheader(name, value)
            if body is not None:
                conn.putheader("Content-Length", str(len(body)))
            conn.endheaders(body)
            res = conn.getresponse()
            return res.status, {k.lower(): v for k, v in res.getheaders()}, res.read()
        finally:
            conn.close()

    def send(self, source, i, origin, forwarded=()):
        """The page's Send of the i-th short run from the address source, with the
        X-Forwarded-For lines forwarded."""
        headers = [("Origin", origin), ("Content-Type", "text/plain")] + [("X-Forwarded-For", f) for f in forwarded]
        return self.https(source, "POST", "/api/runs?name=player" + source.rsplit(".", 1)[1],
                          world.short_run(i).encode(), headers)


def main():
    nginx_binary = program("nginx")
    openssl = program("openssl")
    block, examples = doc_example()
    folder = os.path.join(world.work_dir(), "nginx")
    os.makedirs(folder)
    cert, key = certificate(openssl, folder)
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for path in (folder, key):
            os.chown(path, nobody.pw_uid, nobody.pw_gid)
    pg = world.postgres_or_skip()
    proxy = Proxy(nginx_binary, folder, cert, key, block, examples, pg)
    public_origin = proxy.public_origin

    status, _, body = proxy.https(PLAYER_A, "GET", "/healthz")
    check(status == 200, "/healthz through nginx answered %d %s" % (status, body))

    # The page's Send from the public origin is taken, by both servers in turn.
    runs = 0
    for _ in range(LIMIT):
        status, headers, body = proxy.send(PLAYER_A, runs, public_origin)
        check(status == 201 and headers.get("access-control-allow-origin") == public_origin,
              "A's Send %d from the public origin answered %d %s %r" % (runs, status, body, headers))
        runs += 1

    # Another site's page, and the origins the servers would make of nginx's Host or of
    # plain HTTP, are refused.
    for origin in ("https://evil.example", "http://zelq_world", "http://127.0.0.1:%d" % proxy.port):
        status, _, body = proxy.send(STRANGER, 0, origin)
        check(status == 403, "a Send from %s answered %d %s" % (origin, status, body))

    # The limit holds across both servers, and no X-Forwarded-For that A writes itself
    # moves A to another count, not even player B's.
    forged_hops = ((), ("203.0.113.9",), (PLAYER_B,), ("%s, %s" % (PLAYER_B, PLAYER_B),), (PLAYER_B, PLAYER_B),
                   ("garbage",))
    for forged in forged_hops:
        status, headers, body = proxy.send(PLAYER_A, runs, public_origin, forged)
        check(status == 429 and int(headers.get("retry-after", "0")) >= 1,
              "A's Send past the limit with X-Forwarded-For %r answered %d %s" % (forged, status, body))

    # Player B has a count of its own, whole.
    for _ in range(LIMIT):
        status, _, body = proxy.send(PLAYER_B, runs, public_origin)
        check(status == 201, "B's Send %d answered %d %s" % (runs, status, body))
        runs += 1
    status, _, body = proxy.send(PLAYER_B, runs, public_origin)
    check(status == 429, "B's Send past the limit answered %d %s" % (status, body))

    # nginx passes on a body as large as the servers take (their --max-body-bytes default).
    status, _, body = proxy.https(BIG_SENDER, "POST", "/api/runs?name=big", b"x" * MAX_BODY_BYTES)
    check(status == 422 and b"error" in body,
          "a body of %d bytes answered %d %s" % (MAX_BODY_BYTES, status, body[:200]))

    check(pg.count("SELECT COUNT(*) FROM runs") == 2 * LIMIT,
          "PostgreSQL holds other than the %d runs taken" % (2 * LIMIT))
    counted = pg.sql("SELECT address FROM rate_buckets ORDER BY address").split()
    check(counted == [PLAYER_A, PLAYER_B, BIG_SENDER], "the rate table counts %r, not the three senders" % counted)

    # nginx spread the Sends, taken and refused, over both servers.
    with open(os.path.join(folder, "access.log")) as f:
        proxied = [line.split() for line in f]
    both = {"127.0.0.1:%d" % server.port for server in proxy.servers}
    for player, status in ((PLAYER_A, "201"), (PLAYER_A, "429"), (PLAYER_B, "201")):
        upstream = {row[1] for row in proxied if row[0] == player and row[2] == status}
        check(upstream == both, "nginx sent %s's %s answers from %r, not from both servers" % (player, status, upstream))

    # Both servers' logs (one file) name the players, never nginx.
    with open(proxy.servers[0].log_path, errors="replace") as f:
        posts = [line.split()[1] for line in f if " POST /api/runs" in line]
    expected = {PLAYER_A: LIMIT + len(forged_hops), PLAYER_B: LIMIT + 1, STRANGER: 3, BIG_SENDER: 1}
    logged = {address: posts.count(address) for address in set(posts)}
    check(logged == expected, "the servers logged the Sends as coming from %r, not %r" % (logged, expected))


try:
    main()
finally:
    # On any failure too: nginx, the servers and PostgreSQL.
    world.stop_all()
print("ok")
