#!/usr/bin/env python3
"""Runs bench/server/run.sh with a PostgreSQL of its own: the same throwaway cluster the
server tests start (Debian's PostgreSQL 15, as an unprivileged user, on a socket in a
temporary folder), stopped and removed afterwards however the bench ends.
Usage: bench/server/with_postgres.py path/to/zelq-block-server repo-root [run.sh options]"""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
if len(sys.argv) < 3:
    sys.exit(__doc__)
# world.py is the tests' module and asks for the programs it may start.
os.environ.setdefault("ZELQ_SERVER_BINARY", os.path.abspath(sys.argv[1]))
os.environ.setdefault("ZELQ_SIM_BINARY", "")
os.environ.setdefault("ZELQ_SOURCE_DIR", os.path.abspath(sys.argv[2]))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "server"))
import world  # noqa: E402  (found through the path above)

try:
    pg = world.postgres_or_skip()
    status = subprocess.call([os.path.join(here, "run.sh"), sys.argv[1], sys.argv[2], pg.url] + sys.argv[3:])
finally:
    world.stop_all()
sys.exit(status)
