#!/usr/bin/env bash
# Benchmark of the conversion run: builds the bench tools, generates a capture
# of QUOTES quote lines over SYMBOLS symbols (default 200000 and 500) and
# converts it with echo off and silent tones into a fresh data directory.
# Prints records per second and the peak memory of the run.
#
#   bench/convert_bench.sh [QUOTES [SYMBOLS]]
set -euo pipefail
cd "$(dirname "$0")/.."
quotes=${1:-200000}
symbols=${2:-500}
build=build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRAVLET_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ravlet_gencapture ravlet_convert_bench >/dev/null

work=$(mktemp -d /tmp/ravlet-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
"$build/bench/ravlet_gencapture" "$work/CAPTURE.TXT" "$quotes" "$symbols"
echo "capture            $(wc -l <"$work/CAPTURE.TXT") lines, $(du -k "$work/CAPTURE.TXT" | cut -f1) KiB"

if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$build/bench/ravlet_convert_bench" "$work/CAPTURE.TXT" "$work/data/" 2>"$work/time.txt"
  grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$work/time.txt" | sed 's/^[[:space:]]*/time: /'
else
  "$build/bench/ravlet_convert_bench" "$work/CAPTURE.TXT" "$work/data/"
fi
echo "files written      $(ls "$work/data" | wc -l)"
