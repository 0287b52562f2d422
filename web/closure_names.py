"""The names the Closure compiler must leave as they are in the release page's script,
written as an externs file (web/CMakeLists.txt, when web/build finds the compiler):

  closure_names.py OUT FILE... [--outside FILE...]

The game's own code (EM_ASM, EM_JS, the --js-library and --pre-js files: the FILEs) and
the page's scripts outside the compiled script (page.js, world.js, the tests driving the
page: the FILEs after --outside) meet on Module's properties, and the page and its tests
reach FS and SDL by name. Closure renames every property it sees written with a dot, so
kept are: each Module.NAME, FS.NAME and SDL.NAME any file writes; each Module['NAME'] (the
page sets options that Emscripten's own code reads with a dot); every property name the
outside files use at all (what they read of what FS hands back, FS.analyzePath's
.exists); and the three globals themselves. A name added later is picked up at the next
build, never forgotten in a list kept by hand.
"""
import re
import sys

GLOBALS = ("Module", "FS", "SDL")
NAME = r"[A-Za-z_$][A-Za-z0-9_$]*"
PROPERTY = re.compile(r"\b(?:%s)\.(%s)" % ("|".join(GLOBALS), NAME))
BRACKETED = re.compile(r"\bModule\[['\"](%s)['\"]\]" % NAME)
ANY_PROPERTY = re.compile(r"(?<![0-9\s])\.(%s)" % NAME)


def externs(texts, outside):
    names = set()
    for text in texts + outside:
        names.update(PROPERTY.findall(text))
        names.update(BRACKETED.findall(text))
    for text in outside:
        names.update(ANY_PROPERTY.findall(text))
    lines = ["// Written by web/closure_names.py: names Closure keeps in the page's script.", ""]
    for name in GLOBALS:
        # Emscripten's own script declares these too; the duplicate is meant.
        lines.append("/** @suppress {duplicate} */\nvar %s;" % name)
    # One object carries every kept property: Closure keeps a property name wherever it
    # is used once any extern uses it.
    lines.append("var zelqKeptNames = {};")
    lines.extend("zelqKeptNames.%s;" % name for name in sorted(names))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: closure_names.py OUT FILE... [--outside FILE...]")
    texts, outside = [], []
    into = texts
    for path in sys.argv[2:]:
        if path == "--outside":
            into = outside
            continue
        with open(path, encoding="utf-8") as f:
            into.append(f.read())
    data = externs(texts, outside)
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            if f.read() == data:
                return  # unchanged: the script is not linked again for nothing
    except FileNotFoundError:
        pass
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write(data)


if __name__ == "__main__":
    main()
