#!/usr/bin/env bash
# One conversion, measured: a generated capture of QUOTES quote lines
# (default 200,000) over SYMBOLS symbols (default 500), converted by
# build-bench/ravlet with echo off and silent tones, without a terminal.
# Prints records per second and peak memory.
#
#   bench/convert.sh [QUOTES [SYMBOLS]]
set -euo pipefail
cd "$(dirname "$0")/.."
quotes=${1:-200000}
symbols=${2:-500}

. bench/common.sh
bench_setup ravlet-convert ravlet_gencapture
mkdir data
"$repo/$build/bench/ravlet_gencapture" CAPTURE.TXT "$quotes" "$symbols"

start=$(date +%s.%N)
/usr/bin/time -f %M -o rss.txt "$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >report.txt
end=$(date +%s.%N)
records=$(bench_records data)
awk -v n="$records" -v s="$start" -v e="$end" -v rss="$(cat rss.txt)" -v q="$quotes" -v sy="$symbols" 'BEGIN {
  t = e - s
  printf "%d quote lines over %d symbols: %d records in %.3f s, %.0f records per second, peak memory %.1f MiB\n",
         q, sy, n, t, n / t, rss / 1024
}'
