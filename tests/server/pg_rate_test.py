"""Two servers on one PostgreSQL share one rate limit: the counts are in the database,
so a client sending to both gets the limit once, not once per server; and a bucket idle
for a minute (a full one) is dropped from the table."""

import world
from world import check, post_run

pg = world.postgres_or_skip()
OPTIONS = ("--posts-per-minute", "3")
a = world.Server(pg.url, *OPTIONS)
b = world.Server(pg.url, *OPTIONS)

# Another address's bucket, idle for two minutes: the next take drops it.
pg.sql("INSERT INTO rate_buckets (address, credit, last_ms, taken) VALUES ('192.0.2.1', 0,"
       " (extract(epoch FROM clock_timestamp()) * 1000)::bigint - 120000, false)")

for i, server in enumerate((a, b, a)):
    status, _, body = post_run(server.port, world.short_run(i))
    check(status == 201, "run %d within the shared rate answered %d %s" % (i, status, body))
status, headers, body = post_run(b.port, world.short_run(3))
check(status == 429 and int(headers.get("retry-after", "0")) >= 1,
      "the fourth run, to the other server, answered %d %s" % (status, body))
status, _, body = post_run(a.port, world.short_run(4))
check(status == 429, "the fifth run answered %d %s" % (status, body))
check(pg.count("SELECT COUNT(*) FROM runs") == 3, "PostgreSQL holds other than the 3 runs taken")
rows = pg.sql("SELECT address FROM rate_buckets ORDER BY address").split()
check(rows == ["127.0.0.1"], "the rate table holds %r, not the one address that sent in the last minute" % rows)

world.stop_all()
print("ok")
