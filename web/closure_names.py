"""The names the Closure compiler must leave as they are in the release page's script,
written as an externs file (web/CMakeLists.txt, when web/build finds the compiler):

  closure_names.py OUT FILE...

The game's own code (EM_ASM, EM_JS, the --js-library and --pre-js files) and the page's
scripts outside the compiled script (page.js, world.js, the tests driving the page) meet
on Module's properties, and the page and its tests reach FS and SDL by name. Closure
renames every property it sees written with a dot, so each Module.NAME, FS.NAME and
SDL.NAME that any of FILE writes is kept, and so are the three globals themselves. A name
added to the page's scripts later is picked up at the next build, never forgotten in a
list kept by hand.
"""
import re
import sys

GLOBALS = ("Module", "FS", "SDL")
PROPERTY = re.compile(r"\b(?:%s)\.([A-Za-z_$][A-Za-z0-9_$]*)" % "|".join(GLOBALS))


def externs(texts):
    names = set()
    for text in texts:
        names.update(PROPERTY.findall(text))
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
        sys.exit("usage: closure_names.py OUT FILE...")
    texts = []
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            texts.append(f.read())
    data = externs(texts)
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
