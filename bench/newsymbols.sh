#!/usr/bin/env bash
# New symbols: captures of N quote lines, each for a symbol that has no file
# yet, so that every record makes a file.
#   - one run alone at 160,000 symbols (time and peak memory);
#   - two runs together into one data directory, making the same symbols
#     spelled in opposite letter case, at 1,500 / 6,000 / 12,000 symbols,
#     against one run alone at the same size; every symbol must end in one
#     file holding both records.
#
#   bench/newsymbols.sh [ALONE [TOGETHER...]]   (defaults 160000 and 1500 6000 12000)
#
# Times are medians of RUNS runs (default 3), each into a fresh data directory.
set -euo pipefail
cd "$(dirname "$0")/.."
alone=${1:-160000}
shift || true
together=${*:-1500 6000 12000}
runs=${RUNS:-3}

. bench/common.sh
bench_setup ravlet-newsymbols

# A capture of n quote lines for the symbols N000001..., in upper or lower
# case; the lower-case one has other volumes, so that its records are no
# repeats of the other run's and both must land.
capture() {
  awk -v n="$1" -v lower="$2" 'BEGIN {
    printf "\r\nQUOTES  05/14\r\n"
    for (i = 1; i <= n; i++) {
      s = sprintf("N%06d", i)
      if (lower) s = tolower(s)
      printf "%-7s  %8d %8.3f  %8.3f  %8.3f                05/14\r\n", s, lower ? 200 : 100, 1.5, 1.25, 1.375
    }
    printf "\r\n"
  }' >"$3"
}

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One run alone: prints "seconds peak-KiB".
run_alone() {
  rm -rf data && mkdir data && sync
  local s e
  s=$(now)
  /usr/bin/time -f %M -o rss.txt "$ravlet" "/F.\\$1" /NE </dev/null >report.txt
  e=$(now)
  [ "$(ls data | wc -l)" -eq "$2" ] || { echo "files missing after $1" >&2; exit 1; }
  echo "$(awk -v s="$s" -v e="$e" 'BEGIN {print e - s}') $(cat rss.txt)"
}

# Two runs together: prints "seconds peak-KiB" (the larger peak).
run_together() {
  rm -rf data && mkdir data && sync
  local s e a b
  s=$(now)
  /usr/bin/time -f %M -o rss-a.txt "$ravlet" "/F.\\$1" /NE </dev/null >report-a.txt &
  a=$!
  /usr/bin/time -f %M -o rss-b.txt "$ravlet" "/F.\\$2" /NE </dev/null >report-b.txt &
  b=$!
  wait $a
  wait $b
  e=$(now)
  local files split
  files=$(ls data | wc -l)
  split=$(ls data | tr a-z A-Z | sort | uniq -d | wc -l)
  [ "$files" -eq "$3" ] && [ "$split" -eq 0 ] || { echo "together at $3: $files files, $split split" >&2; exit 1; }
  local records
  records=$(bench_records data)
  [ "$records" -eq $((2 * $3)) ] || { echo "together at $3: $records records of $((2 * $3))" >&2; exit 1; }
  echo "$(awk -v s="$s" -v e="$e" 'BEGIN {print e - s}') $(sort -g rss-a.txt rss-b.txt | tail -1)"
}

measure() {  # measure KIND ARGS...: "median-seconds max-peak-KiB"
  local kind=$1
  shift
  for _ in $(seq 1 "$runs"); do "run_$kind" "$@"; done >times.txt
  echo "$(cut -d' ' -f1 times.txt | median) $(cut -d' ' -f2 times.txt | sort -g | tail -1)"
}

echo "# New symbols ($(git -C "$repo" rev-parse --short HEAD), the run allowed $(bench_cpus), data on $(df -T . | awk 'NR==2 {print $2}'), median of $runs)"
capture "$alone" 0 ALONE.TXT
read -r t rss < <(measure alone ALONE.TXT "$alone")
awk -v n="$alone" -v t="$t" -v r="$rss" 'BEGIN {printf "alone, %d new symbols: %.3f s, peak memory %.1f MiB\n", n, t, r / 1024}'
for n in $together; do
  capture "$n" 0 UP.TXT
  capture "$n" 1 LOW.TXT
  read -r t1 _ < <(measure alone UP.TXT "$n")
  read -r t2 rss < <(measure together UP.TXT LOW.TXT "$n")
  awk -v n="$n" -v a="$t1" -v b="$t2" -v r="$rss" 'BEGIN {
    printf "%d new symbols: alone %.3f s, two runs together %.3f s (%.1fx), peak memory %.1f MiB\n", n, a, b, b / a, r / 1024 }'
done
