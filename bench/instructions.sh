#!/usr/bin/env bash
# User-space instructions per record, counted by callgrind, which does not
# scatter as times do: QUOTES quote lines (default 30,000) over SYMBOLS
# symbols (default 500) converted into existing files of 30 older records
# each, less a run of 300 quote lines into the same files, so that start-up,
# the first look at each file and the end of the run do not count. The
# same once more on quotes with random prices and volumes up to 99,999,999
# (ravlet_gencapture --random), the values users' records take.
#
#   bench/instructions.sh [QUOTES [SYMBOLS]]     prints two lines
set -euo pipefail
cd "$(dirname "$0")/.."
quotes=${1:-30000}
symbols=${2:-500}
base=300

. bench/common.sh
bench_setup ravlet-instructions ravlet_gencapture
gencapture="$repo/$build/bench/ravlet_gencapture"
"$gencapture" MANY.TXT "$quotes" "$symbols"
"$gencapture" FEW.TXT "$base" "$symbols"
"$gencapture" --random MANYR.TXT "$quotes" "$symbols"
"$gencapture" --random FEWR.TXT "$base" "$symbols"
bench_histories MANY.TXT history 30
held=$(bench_records history)

# Instructions of one run into a fresh copy of the histories; the records
# it added in added.txt.
count() {
  rm -rf data && cp -r history data
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$ravlet" "/F.\\$1" /NE </dev/null >/dev/null 2>cg.log
  echo $(( $(bench_records data) - held )) >added.txt
  awk '/^(summary|totals):/ {print $2; exit}' cg.out
}
# One line for the capture pair MANY and FEW, described by what.
report() {
  local many few many_records few_records
  many=$(count "$1")
  many_records=$(cat added.txt)
  few=$(count "$2")
  few_records=$(cat added.txt)
  [ "$many_records" -eq "$quotes" ] && [ "$few_records" -eq "$base" ] ||
    { echo "records missing: $many_records of $quotes, $few_records of $base" >&2; exit 1; }
  awk -v a="$many" -v b="$few" -v n="$quotes" -v m="$base" -v s="$symbols" -v f="$(ls history | wc -l)" -v what="$3" 'BEGIN {
    printf "Instructions per record (callgrind, user space)%s: %.0f (%d quote lines over %d symbols into %d existing files of 30 records, less a run of %d: %.1f M and %.1f M instructions)\n",
           what, (a - b) / (n - m), n, s, f, m, a / 1e6, b / 1e6 }'
}
report MANY.TXT FEW.TXT ""
report MANYR.TXT FEWR.TXT ", random prices and volumes"
