#!/usr/bin/env bash
# Existing files: one record into each of N files that exist already.
# A first run makes the files (one record each), a second run appends one
# new record (a later day) to each: its time, peak memory and the system
# calls per record (strace -c -f) are what is measured.
#
#   bench/existing.sh [N]     (default 160000)
#
# Times are medians of RUNS runs (default 3), each onto a fresh copy of the
# files made by the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-160000}
runs=${RUNS:-3}

. bench/common.sh
bench_setup ravlet-existing

# A capture of n quote lines for the symbols E000001..., dated MM/DD.
capture() {
  awk -v n="$1" -v day="$2" 'BEGIN {
    printf "\r\nQUOTES  %s\r\n", day
    for (i = 1; i <= n; i++)
      printf "%-7s  %8d %8.3f  %8.3f  %8.3f                %s\r\n", sprintf("E%06d", i), 100, 1.5, 1.25, 1.375, day
    printf "\r\n"
  }' >"$3"
}
now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

capture "$n" 05/13 FIRST.TXT
capture "$n" 05/14 SECOND.TXT
rm -rf data && mkdir data
"$ravlet" '/F.\FIRST.TXT' /NE </dev/null >report.txt
[ "$(ls data | wc -l)" -eq "$n" ] || { echo "files missing after the first run" >&2; exit 1; }
rm -rf made && mv data made

for _ in $(seq 1 "$runs"); do
  rm -rf data && cp -r made data && sync
  s=$(now)
  /usr/bin/time -f %M -o rss.txt "$ravlet" '/F.\SECOND.TXT' /NE </dev/null >report.txt
  e=$(now)
  [ "$(bench_records data)" -eq $((2 * n)) ] || { echo "records missing after the second run" >&2; exit 1; }
  echo "$(awk -v s="$s" -v e="$e" 'BEGIN {print e - s}') $(cat rss.txt)"
done >times.txt

# The system calls of one more such run, counted.
rm -rf data && cp -r made data && sync
strace -c -f -o strace.txt "$ravlet" '/F.\SECOND.TXT' /NE </dev/null >report.txt
calls=$(awk '$NF == "total" {print $(NF-2)}' strace.txt)
echo "# Existing files ($(git -C "$repo" rev-parse --short HEAD), the run allowed $(bench_cpus), data on $(df -T . | awk 'NR==2 {print $2}'), median of $runs)"
awk -v n="$n" -v t="$(cut -d' ' -f1 times.txt | median)" -v r="$(cut -d' ' -f2 times.txt | sort -g | tail -1)" -v c="$calls" 'BEGIN {
  printf "one record into each of %d existing files: %.3f s, peak memory %.1f MiB, %.2f system calls per record\n", n, t, r / 1024, c / n }'
echo "the calls of one run, by kind (strace -c -f):"
awk '$1 ~ /^[0-9.]+$/ && $NF != "total" && $4 + 0 >= 1000 {print "  " $NF ": " ($5 ~ /^[0-9]+$/ ? $4 : $4)}' strace.txt
