#!/usr/bin/env python3
"""Fits the build's and the suite's progress lines into 80 columns.

CMake's "[ 56%] Building CXX object tests/CMakeFiles/x.dir/..." lines lose
the CMakeFiles part, ctest's "12/356 Test #7: Name ....  Passed 0.8 sec"
lines lose their padding (a long name keeps its two ends), and so do its
"Start 12: Name" lines. Every other line
(a compiler's message, a failing test's output) passes through whole.
"""
import re
import sys

WIDTH = 80
BUILD = re.compile(r"^(\[\s*\d+%\] )(Building \S+ object|Linking \S+ (?:static |shared )?\S+) (.*)$")
TEST = re.compile(r"^\s*(\d+/\d+) Test\s+#\d+: (.*?)(?:\s+# GetParam\(\) = .*?)? \.+\s*(\**\S.*?)\s+([\d.]+) sec$")


def fit(text, width):
    """text cut in the middle to at most width characters."""
    if len(text) <= width:
        return text
    head = (width - 3) // 2
    return text[:head] + "..." + text[len(text) - (width - 3 - head):]


def shortened(line):
    m = BUILD.match(line)
    if m:
        target = re.sub(r"CMakeFiles/[^/]+\.dir/", "", m.group(3))
        what = m.group(2).split()[0]
        return fit(m.group(1) + what + " " + target, WIDTH)
    m = TEST.match(line)
    if m:
        tail = f" {m.group(3)} {m.group(4)} s"
        head = m.group(1) + " "
        return head + fit(m.group(2), WIDTH - len(head) - len(tail)) + tail
    if re.match(r"\s+Start\s+\d+: ", line) or line.startswith(("-- ", "Test project ")):
        return fit(line, WIDTH)
    return line


def main():
    for line in sys.stdin:
        print(shortened(line.rstrip("\n")), flush=True)


if __name__ == "__main__":
    main()
