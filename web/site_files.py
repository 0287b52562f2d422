"""The site's files as a CDN would keep them, made once at build time (web/CMakeLists.txt):

  name GAME WEB SITE   the game's zelq-block.js/.wasm/.data (from GAME) and the page's
                       scripts (from WEB) go into SITE under names that carry the first 8
                       hex digits of their SHA-256 (zelq-block.3f2a09c1.wasm), and index.html
                       names them; an older build's copies of them are removed.
  compress SITE        writes NAME.br and NAME.gz beside each file that compresses (html,
                       js, wasm, json, the manifest, the data package), where they save at
                       least a tenth; the same bytes from build to build.
  check SITE           every name index.html and sw.js give is in SITE, and every .br and
                       .gz unpacks to the file beside it.

A server sends a hashed name with a year's cache and the rest with no-cache (see
docs/site.md): an update then fetches only the files that changed.
"""
import gzip
import hashlib
import os
import re
import subprocess
import sys
import tempfile

HASH_DIGITS = 8
# The game's files, from the Emscripten build; index.html names the first two for
# page.js's Module.locateFile (and asks for them early), and loads the third.
GAME_FILES = ["zelq-block.wasm", "zelq-block.data", "zelq-block.js"]
PAGE_SCRIPTS = ["page.js", "stage_link.js", "run_watch.js", "world.js"]
# Emscripten's file packager gives its package a new random id on every link (the key of
# a browser cache of packages the page does not use): the data package's own hash stands
# in for it, so a game that did not change keeps its script's name.
PACKAGE_ID = re.compile(rb'"package_uuid":"[0-9a-f-]{36}"')
COMPRESSED = (".html", ".js", ".wasm", ".json", ".webmanifest", ".data", ".css", ".svg", ".txt")
COPIES = (".br", ".gz")
# A copy is kept only when it is at most this share of the file (in tenths).
KEEP_TENTHS = 9


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:HASH_DIGITS], ext)


def write_if_changed(path, data):
    """An unchanged file keeps its time, so its compressed copies stay up to date."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    write_file(path, data)


def write_file(path, data):
    """Whole or not at all: through a temporary file beside it and a rename."""
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def remove_older(site, name, keep):
    """Removes NAME itself and every other hashed name of it (and their copies) but `keep`."""
    stem, ext = os.path.splitext(name)
    pattern = re.compile(r"^%s(\.[0-9a-f]{%d})?%s(\.br|\.gz)?$" % (re.escape(stem), HASH_DIGITS, re.escape(ext)))
    for entry in os.listdir(site):
        if pattern.match(entry) and entry not in (keep, keep + ".br", keep + ".gz"):
            os.unlink(os.path.join(site, entry))


def name(game, web, site):
    names = {}
    for source, files in ((game, GAME_FILES), (web, PAGE_SCRIPTS)):
        for file in files:
            with open(os.path.join(source, file), "rb") as f:
                data = f.read()
            if file == "zelq-block.data":
                h = hashlib.sha256(data).hexdigest()
                package_id = ("%s-%s-%s-%s-%s" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:32])).encode()
            elif file == "zelq-block.js":
                data = PACKAGE_ID.sub(b'"package_uuid":"' + package_id + b'"', data)
            names[file] = hashed_name(file, data)
            remove_older(site, file, names[file])
            write_if_changed(os.path.join(site, names[file]), data)
    with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
        page = f.read()
    for file, hashed in names.items():
        quoted = '"%s"' % file
        if page.count(quoted) == 0:
            sys.exit("site_files.py: index.html does not name %s" % quoted)
        page = page.replace(quoted, '"%s"' % hashed)
    write_if_changed(os.path.join(site, "index.html"), page.encode("utf-8"))


def site_files(site):
    for folder, _, files in os.walk(site):
        for file in sorted(files):
            yield os.path.join(folder, file)


def compress(site):
    for path in list(site_files(site)):
        if path.endswith(COPIES):
            if not os.path.exists(path[:-3]):
                os.unlink(path)  # its file is gone
            continue
        if not path.endswith(COMPRESSED) or os.path.basename(path).startswith("."):
            continue
        with open(path, "rb") as f:
            data = f.read()
        mtime = os.stat(path).st_mtime_ns
        for suffix in COPIES:
            copy = path + suffix
            if os.path.exists(copy) and os.stat(copy).st_mtime_ns >= mtime:
                continue  # made from these bytes already
            if suffix == ".gz":
                packed = gzip.compress(data, compresslevel=9, mtime=0)
            else:
                packed = subprocess.run(["brotli", "-c", "-q", "11", path], check=True, stdout=subprocess.PIPE).stdout
            if len(packed) * 10 > len(data) * KEEP_TENTHS:
                if os.path.exists(copy):
                    os.unlink(copy)
                continue
            write_file(copy, packed)


def unpacked(copy):
    with open(copy, "rb") as f:
        packed = f.read()
    if copy.endswith(".gz"):
        return gzip.decompress(packed)
    return subprocess.run(["brotli", "-d", "-c"], input=packed, check=True, stdout=subprocess.PIPE).stdout


def check(site):
    problems = []
    hashed = re.compile(r"[A-Za-z0-9_/-]+\.[0-9a-f]{%d}\.[a-z]+" % HASH_DIGITS)
    for page in ("index.html", "sw.js"):
        with open(os.path.join(site, page), encoding="utf-8") as f:
            text = f.read()
        found = set(hashed.findall(text))
        if page == "index.html" and len(found) != len(GAME_FILES) + len(PAGE_SCRIPTS):
            problems.append("index.html names %d hashed files, not %d: %s"
                            % (len(found), len(GAME_FILES) + len(PAGE_SCRIPTS), sorted(found)))
        for file in sorted(found):
            path = os.path.join(site, file)
            if not os.path.isfile(path):
                problems.append("%s names %s, which is not in the site" % (page, file))
                continue
            with open(path, "rb") as f:
                data = f.read()
            if hashed_name(re.sub(r"\.[0-9a-f]{%d}(\.[a-z]+)$" % HASH_DIGITS, r"\1", file), data) != file:
                problems.append("%s's bytes do not have its name's hash" % file)
            if file.endswith((".js", ".wasm")) and not os.path.exists(path + ".br"):
                problems.append("%s has no .br beside it" % file)
    for path in site_files(site):
        if not path.endswith(COPIES):
            continue
        with open(path[:-3], "rb") as f:
            plain = f.read()
        if unpacked(path) != plain:
            problems.append("%s does not unpack to the file beside it" % os.path.relpath(path, site))
    for problem in problems:
        print("site_files.py check: " + problem, file=sys.stderr)
    return not problems


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "name":
        name(*args[1:])
    elif len(args) == 2 and args[0] == "compress":
        compress(args[1])
    elif len(args) == 2 and args[0] == "check":
        sys.exit(0 if check(args[1]) else 1)
    else:
        sys.exit("usage: site_files.py name GAME WEB SITE | compress SITE | check SITE")


if __name__ == "__main__":
    main()
