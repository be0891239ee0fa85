#!/usr/bin/env python3
"""Lists the program's functions longer than a limit (80 lines unless told).

A function is a definition that starts at column 0 and ends at the first
closing brace at column 0 after its opening one, which is how the house
style writes them; its length is the lines between the two braces. Only the
layer folders are read (tests, fuzz and bench are not the program).
Exit status 0 when none is too long, 1 with one line per function.
"""
import os
import re
import sys

FOLDERS = ["console", "base", "dos", "store", "handover", "toolkit", "conversion", "main"]
HEAD = re.compile(r"^[A-Za-z_][\w:<>,*&\s]*[\s*&]~?[\w:]+\(")
NOT_FUNCTIONS = ("namespace", "struct", "enum", "class", "using", "typedef", "return")


def long_functions(path, limit):
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    head = start = None
    for i, line in enumerate(lines):
        if start is None:
            if HEAD.match(line) and not line.startswith(NOT_FUNCTIONS):
                head = i
            if head is not None and line.rstrip().endswith("{"):
                start, head = head, None
            elif head is not None and line.rstrip().endswith(";"):
                head = None
        elif line.startswith("}"):
            if i - start - 1 > limit:
                yield start + 1, i - start - 1, lines[start].strip()
            start = None


def main(root, limit):
    sources = [f"{folder}/{name}" for folder in FOLDERS
               for name in sorted(os.listdir(os.path.join(root, folder))) if name.endswith(".cpp")]
    faults = [f"{rel}:{line}: {length} lines: {text}" for rel in sources
              for line, length, text in long_functions(os.path.join(root, rel), limit)]
    print("\n".join(faults), end="\n" if faults else "")
    return 1 if faults else 0


if __name__ == "__main__":
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 80
    sys.exit(main(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), limit))
