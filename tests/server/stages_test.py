"""Published stages on SQLite and on PostgreSQL: only a run that clears its stage code
publishes it, once under its canonical code and with its first title and author; the
run enters the code's ranking; titles follow the name rule; publishing is limited per
address and per name; the gallery lists stages in each order, a page at a time, losing
and repeating none while stages are published between pages; and one stage comes with
its top ten."""

import json
import os
import subprocess
import urllib.parse

import world
from world import check, request

OPTIONS = ("--posts-per-minute", "0", "--stages-per-hour", "0", "--cache-ms", "0")

# The stages: one block in the top-left corner ("1", spelled "10.0" too), others
# elsewhere, and two blocks in one ("1.0.0.0.1", canonically "1....1") that score twice.
ONE, CORNER, FAR, TWO, LAST, EXTRA = "1", "0001", "00000001", "1....1", "01", "001"

_plays = {}


def bot_play(code, miss):
    """The simulator's bot on code, meeting the ball `miss` px off its middle, until the
    stage's ending: its held masks and the score it saw, tick by tick. Another miss is
    another play (a wait at the title is not: it moves the play, it does not change it)."""
    if (code, miss) not in _plays:
        trace = os.path.join(world.work_dir(), "stage-trace.txt")
        script = os.path.join(world.work_dir(), "stage-start.txt")
        with open(script, "w") as f:
            f.write("1 0\n")
        subprocess.run([world.SIM, "--data", world.SOURCE, "--input", script, "--bot", "--bot-miss", str(miss),
                        "--play-code", code,
                        "--ticks", "20000", "--stop-after-ending", "--trace", trace], check=True,
                       stdout=subprocess.DEVNULL,
                       env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
        masks, scores = [], []
        with open(trace) as f:
            for line in f:
                row = json.loads(line)
                masks.append(int(row["held"]))
                scores.append(int(row["stage"]["score"]) if row.get("stage") else int(row["score"]))
        os.unlink(trace)
        _plays[(code, miss)] = masks, scores
    return _plays[(code, miss)]


def code_run(code, miss=0, spelled=None, ticks=None):
    """A recording of the bot's play on code (its header spelling the code as `spelled`),
    cut to its first `ticks` ticks when given; and the score it claims."""
    masks, scores = bot_play(code, miss)
    n = len(masks) if ticks is None else ticks
    return ("# zelq-block run 2\n# stages code %s\n" % (spelled or code) + world.run_length(masks[:n]) +
            "# end tick %d score %d\n" % (n, scores[n - 1])), scores[n - 1]


def publish(port, text, name, title, headers=None):
    status, hdrs, body = request(port, "POST", "/api/stages?name=%s&title=%s" %
                                 (urllib.parse.quote(name), urllib.parse.quote(title)), text.encode(), headers)
    return status, hdrs, json.loads(body) if body else None


def get(port, path):
    status, _, body = request(port, "GET", path)
    return status, json.loads(body) if body else None


def gallery(port, sort, limit=100, after=None):
    status, body = get(port, "/api/stages?sort=%s&limit=%d%s" %
                       (sort, limit, "&after=" + urllib.parse.quote(after) if after else ""))
    check(status == 200, "the gallery by %s answered %d %s" % (sort, status, body))
    return body


def codes(entries):
    return [e["code"] for e in entries]


def check_publishing(port, label):
    # A clearing run publishes its stage, and is ranked on its code.
    text, score = code_run(ONE)
    status, _, body = publish(port, text, "Ann", " First one ")
    check(status == 201 and body["published"] and body["stage"]["code"] == ONE and
          body["stage"]["title"] == "First one" and body["stage"]["author"] == "Ann" and
          body["stage"]["plays"] == 1 and body["stage"]["players"] == 1 and
          body["stage"]["best"] == {"id": body["run"]["id"], "name": "Ann", "score": score},
          "%s: a clearing run answered %d %s" % (label, status, body))
    first_run = body["run"]["id"]
    rows = world.ranking(port, "code:" + ONE)
    check([r["id"] for r in rows] == [first_run], "%s: the code's ranking is %s" % (label, rows))

    # A run that scores but stops before the ending publishes nothing and is not stored.
    masks, scores = bot_play(TWO, 1)
    half = scores.index(scores[-1] // 2) + 1
    text, _ = code_run(TWO, ticks=half)
    status, _, body = publish(port, text, "Ann", "Half")
    check(status == 422 and body["error"] == "the run does not clear the stage",
          "%s: a run that does not clear answered %d %s" % (label, status, body))
    status, _ = get(port, "/api/stages/" + TWO)
    check(status == 404, "%s: a stage never cleared is published (%d)" % (label, status))
    check(world.ranking(port, "code:" + TWO) == [], "%s: the refused run was ranked" % label)

    # Runs on the main stages, or on no stage code at all, publish nothing.
    for what, text in (("a main run", world.short_run(7)),
                       ("a main run with its header", "# zelq-block run 2\n" + world.short_run(8))):
        status, _, body = publish(port, text, "Ann", "Main")
        check(status == 422 and "stage code" in body["error"], "%s: %s answered %d %s" % (label, what, status, body))

    # The same stage again, another player's play spelled otherwise: 200, as first published.
    text, _ = code_run(ONE, miss=9, spelled="10.0")
    status, _, body = publish(port, text, "Bob", "Second")
    check(status == 200 and not body["published"] and "note" in body and body["stage"]["code"] == ONE and
          body["stage"]["title"] == "First one" and body["stage"]["author"] == "Ann" and
          body["stage"]["plays"] == 2 and body["stage"]["players"] == 2 and body["run"]["name"] == "Bob",
          "%s: the same stage again answered %d %s" % (label, status, body))
    # The very same recording again: the same run, the same stage.
    text, _ = code_run(ONE)
    status, _, body = publish(port, text, "Cy", "Third")
    check(status == 200 and body["run"]["id"] == first_run and body["stage"]["plays"] == 2,
          "%s: the first recording again answered %d %s" % (label, status, body))

    # Hostile titles: refused before the replay, and nothing published.
    text, _ = code_run(CORNER)
    for title in ("<b>bold</b>", "<img src=x onerror=alert(1)>", "a\x1b[2Jb", "line\nbreak", "nul\x00x",
                  "zero\u200bwidth", "\u3164\u3164\u3164", "\u202eevil", "x" * 25, "", "   "):
        status, _, body = publish(port, text, "Ann", title)
        check(status == 422 and body.get("field") == "title",
              "%s: the title %r answered %d %s" % (label, title, status, body))
    status, _ = get(port, "/api/stages/" + CORNER)
    check(status == 404, "%s: a stage with a hostile title was published" % label)
    status, _, body = publish(port, text, "Ann", "x" * 24)
    check(status == 201 and body["stage"]["title"] == "x" * 24, "%s: 24 characters answered %d" % (label, status))


def check_gallery(port, label):
    # Published before: ONE (2 plays, 30) and CORNER (1 play, 30). Then FAR, and TWO (60).
    for code, name in ((FAR, "Dee"), (TWO, "Eve")):
        text, _ = code_run(code)
        status, _, body = publish(port, text, name, "Stage " + name)
        check(status == 201, "%s: publishing %s answered %d %s" % (label, code, status, body))
    # A run sent to the code's ranking counts as a play of the stage.
    text, _ = code_run(FAR, miss=9)
    status, _, body = world.post_run(port, text, "Fay")
    check(status == 201, "%s: a run on %s answered %d %s" % (label, FAR, status, body))
    text, _ = code_run(FAR, miss=10)
    status, _, body = world.post_run(port, text, "Fay")
    check(status == 201, "%s: a second run on %s answered %d %s" % (label, FAR, status, body))

    expected = {"new": [TWO, FAR, CORNER, ONE], "plays": [FAR, ONE, TWO, CORNER], "best": [TWO, FAR, CORNER, ONE]}
    for sort, order in expected.items():
        body = gallery(port, sort)
        check(codes(body["stages"]) == order and body["next"] is None,
              "%s: the gallery by %s is %s" % (label, sort, [(e["code"], e["plays"]) for e in body["stages"]]))
    far = next(e for e in gallery(port, "new")["stages"] if e["code"] == FAR)
    check(far["plays"] == 3 and far["players"] == 2 and far["author"] == "Dee" and far["title"] == "Stage Dee",
          "%s: the stage %s is listed as %s" % (label, FAR, far))
    check(gallery(port, "new", limit=100) == gallery(port, "", limit=100), "%s: new is not the default" % label)

    # Pages of one while stages are published between them: none lost, none repeated.
    for sort, new_code in (("new", LAST), ("plays", EXTRA)):
        before = codes(gallery(port, sort)["stages"])
        seen, after = [], None
        for page in range(20):
            body = gallery(port, sort, limit=1, after=after)
            seen += codes(body["stages"])
            if page == 1:
                text, _ = code_run(new_code)
                status, _, answer = publish(port, text, "Gil", "Between pages")
                check(status == 201, "%s: publishing %s answered %d %s" % (label, new_code, status, answer))
            after = body["next"]
            if after is None:
                break
        check(len(seen) == len(set(seen)) and all(c in seen for c in before),
              "%s: paging by %s over %s saw %s" % (label, sort, before, seen))
        # The stages already shown stay where they were; the new one follows in its place.
        check([c for c in seen if c in before] == before, "%s: paging by %s reordered %s" % (label, sort, seen))
    for query in ("sort=old", "limit=0", "limit=101", "after=zzz", "sort=plays&after=n5-5"):
        status, body = get(port, "/api/stages?" + query)
        check(status == 422, "%s: the gallery query %s answered %d %s" % (label, query, status, body))

    # One stage, spelled any way, with its top ten.
    for miss in range(13, 35, 2):  # each a play of its own
        text, _ = code_run(ONE, miss=miss)
        status, _, body = world.post_run(port, text, "p%d" % miss)
        check(status == 201, "%s: a run on %s answered %d %s" % (label, ONE, status, body))
    for spelled in (ONE, "10.0", "1.0.0"):
        status, body = get(port, "/api/stages/" + spelled)
        check(status == 200 and body["stage"]["code"] == ONE and body["stage"]["title"] == "First one",
              "%s: the stage %s answered %d %s" % (label, spelled, status, body))
        check(body["ranking"] == world.ranking(port, "code:" + ONE, limit=10) and len(body["ranking"]) == 10 and
              body["stage"]["best"]["id"] == body["ranking"][0]["id"],
              "%s: the stage's top ten is %s" % (label, body["ranking"]))
    for missing in ("2", "3.3", "x", "1.2.3.4.5.6.7.8.9.1.2.3.4.5.6.7.8.9.1.2.3.4.5.6.7"):
        status, body = get(port, "/api/stages/" + missing)
        check(status == 404, "%s: the stage %s answered %d %s" % (label, missing, status, body))


def check_limits(db, label):
    # Behind a trusted proxy, so that clients of several addresses can be told apart.
    server = world.Server(db, "--posts-per-minute", "0", "--stages-per-hour", "2", "--trust-proxy", "127.0.0.1")
    text, _ = code_run(ONE)

    def send(client, name):
        return publish(server.port, text, name, "Limited", {"X-Forwarded-For": client})

    for i in range(2):
        status, _, body = send("10.0.0.1", "Ann")
        check(status in (200, 201), "%s: publish %d answered %d %s" % (label, i, status, body))
    for client, name, who in (("10.0.0.1", "Zed", "address"), ("10.0.0.2", "Ann", "name")):
        status, hdrs, body = send(client, name)
        check(status == 429 and who in body["error"] and int(hdrs.get("retry-after", "0")) > 0,
              "%s: a third stage from one %s answered %d %s" % (label, who, status, body))
    status, _, body = send("10.0.0.3", "Cat")
    check(status == 200, "%s: another address and name answered %d %s" % (label, status, body))
    server.stop()


def check_owner(db, label):
    # A run is public once stored: sent again by another, it makes them no author.
    server = world.Server(db, *OPTIONS)
    text, _ = code_run(ONE)
    status, _, body = world.post_run(server.port, text, "Ann")
    check(status == 201, "%s: Ann's run answered %d %s" % (label, status, body))
    status, _, fetched = request(server.port, "GET", "/api/runs/%d" % body["id"])
    status, _, taken = publish(server.port, fetched.decode(), "Bob", "Mine")
    check(status == 409 and taken["id"] == body["id"] and "Ann" in taken["error"],
          "%s: Ann's run published by Bob answered %d %s" % (label, status, taken))
    status, _ = get(server.port, "/api/stages/" + ONE)
    check(status == 404, "%s: Bob's publishing of Ann's run published the stage (%d)" % (label, status))
    # Its sender publishes with it; sent again by another, the stage is shown as published.
    status, _, own = publish(server.port, text, "Ann", "Hers")
    check(status == 201 and own["stage"]["author"] == "Ann" and own["stage"]["title"] == "Hers",
          "%s: Ann publishing her run answered %d %s" % (label, status, own))
    status, _, again = publish(server.port, text, "Bob", "Mine")
    check(status == 200 and not again["published"] and again["stage"]["author"] == "Ann" and
          again["stage"]["title"] == "Hers", "%s: Bob sending it again answered %d %s" % (label, status, again))
    server.stop()


sqlite_db = os.path.join(world.work_dir(), "stages.db")
server = world.Server(sqlite_db, *OPTIONS)
check_publishing(server.port, "sqlite")
check_gallery(server.port, "sqlite")
server.stop()
check_limits(os.path.join(world.work_dir(), "limits.db"), "sqlite")
check_owner(os.path.join(world.work_dir(), "owner.db"), "sqlite")

pg = world.postgres_or_skip()
server = world.Server(pg.url, *OPTIONS)
check_publishing(server.port, "postgres")
check_gallery(server.port, "postgres")
server.stop()
check_limits(pg.create("limits"), "postgres")
check_owner(pg.create("owner"), "postgres")
print("stages: as expected on both stores")
world.stop_all()
