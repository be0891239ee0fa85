#!/usr/bin/env python3
"""Checks the layering of the source tree from its #include lines.

Each source folder is a layer and may include only its own folder and the
folders below it, save the few pairs kept apart below (the DOS world and
the store hand what the user must hear back to their callers, so they
include nothing of the console); no file may take part in an include circle, counting a
header and its .cpp as one unit (a routine's home). The tests' folders follow
the same order: tests/<folder> may include the source layers up to its own,
plus tests/support and tests/e2e's own headers.
Exit status 0 when the tree is clean, 1 with one line per fault.
"""
import os
import re
import sys

# Lowest first.
LAYERS = ["console", "base", "dos", "store", "check", "handover", "toolkit", "conversion", "main"]
# Layers that may not include a given lower one.
APART = {"dos": {"console"}, "store": {"console"}, "check": {"console"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def unit(path):
    return os.path.splitext(path)[0]


def sources(root, folder):
    """(path from root, included names) for each header and .cpp in folder."""
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if name.endswith((".h", ".cpp")):
            rel = f"{folder}/{name}"
            yield rel, includes(os.path.join(root, rel))


def main(root):
    faults = []
    graph = {}
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            faults.append(f"{layer}/: missing layer folder")
            continue
        for rel, incs in sources(root, layer):
            for inc in incs:
                top = inc.split("/", 1)[0]
                if top not in LAYERS:
                    faults.append(f"{rel}: includes \"{inc}\", which is no layer")
                    continue
                if LAYERS.index(top) > LAYERS.index(layer):
                    faults.append(f"{rel}: includes \"{inc}\" from the higher layer {top}/")
                elif top in APART.get(layer, ()):
                    faults.append(f"{rel}: includes \"{inc}\", but {layer}/ keeps apart from {top}/")
                if unit(inc) != unit(rel):
                    graph.setdefault(unit(rel), set()).add(unit(inc))
    # Include circles between units, by depth-first search.
    state = {}
    stack = []

    def visit(u):
        state[u] = 1
        stack.append(u)
        for v in sorted(graph.get(u, ())):
            if state.get(v) == 1:
                faults.append("include circle: " + " -> ".join(stack[stack.index(v):] + [v]))
            elif v not in state:
                visit(v)
        stack.pop()
        state[u] = 2

    for u in sorted(graph):
        if u not in state:
            visit(u)
    # Tests lean on the layers up to their own folder.
    for layer in LAYERS:
        if not os.path.isdir(os.path.join(root, "tests", layer)):
            continue
        for rel, incs in sources(root, f"tests/{layer}"):
            for inc in incs:
                top = inc.split("/", 1)[0]
                if top in LAYERS and LAYERS.index(top) > LAYERS.index(layer):
                    faults.append(f"{rel}: includes \"{inc}\" from the higher layer {top}/")
                elif top not in LAYERS and top != "support" and "/" in inc:
                    faults.append(f"{rel}: includes \"{inc}\" from another test folder")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)))
