"""The layers' modules include one another without a circle, and the web
build's differences stay in files of their own.

Every "#include "layer/Name.h"" in platform/, physics/, engine/ and game/ is an
edge from the including module (its file name without the extension, the
folder of the build's variant dropped) to Name. A circle is printed with the
files that make it; so is a web test site in a file both builds compile.
Exit status 0 when there is neither."""
import os
import re
import sys

LAYERS = ("platform", "physics", "engine", "game")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:%s)/[A-Za-z_]+)\.h"' % "|".join(LAYERS), re.M)


def modules(root):
    """(module, path) for every source and header of the layers."""
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield layer + "/" + os.path.splitext(name)[0], os.path.join(folder, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    edges = {}  # module -> {included module: file that includes it}
    problems = []
    for module, path in modules(root):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            if target != module and not target.endswith("_internal"):
                edges.setdefault(module, {}).setdefault(target, path)
        if os.sep + "web" + os.sep not in path and "__EMSCRIPTEN__" in text and (
            module.startswith("platform/Draw") or module == "platform/Input"):
            problems.append("%s: tests for the web build; its differences belong in platform/web/"
                            % os.path.relpath(path, root))

    # Depth-first search; a back edge closes a circle.
    state = {}
    stack = []

    def visit(m):
        state[m] = 1
        stack.append(m)
        for t in sorted(edges.get(m, {})):
            if state.get(t) == 1:
                ring = stack[stack.index(t):] + [t]
                via = ", ".join(os.path.relpath(edges[a][b], root) for a, b in zip(ring, ring[1:]))
                problems.append("include circle %s (%s)" % (" -> ".join(ring), via))
            elif t not in state:
                visit(t)
        stack.pop()
        state[m] = 2

    for m in sorted(edges):
        if m not in state:
            visit(m)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
