#!/usr/bin/env bash
# A daily capture into long price histories: FILES files of RECORDS records
# each (default 500 and 2,500, ten years of trading days), a capture of one
# quote for each (a time of day: today, after all they hold), converted
# into the histories, into the same capture's records already stored (the
# capture converted again), and into empty files (no history) for
# comparison. Each case RUNS times (default 5) from the same files, timed
# (wall clock) under /usr/bin/time -v: the median time and the largest
# peak memory. RAVLET=path times another build of the program.
#
#   bench/history.sh [FILES [RECORDS [RUNS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-500}
records=${2:-2500}
runs=${3:-5}

. bench/common.sh
bench_setup ravlet-history
ravlet=${RAVLET:-$ravlet}

# The capture: one quote a symbol, its fields in the converter's columns.
awk -v n="$files" 'BEGIN {
  printf "QUOTES\r\nTicker     Volume    High      Low       Close\r\n"
  for (i = 0; i < n; i++)
    printf "%-9s%8d   %6.3f    %6.3f    %6.3f                %s\r\n", sprintf("H%04d", i), 5000 + i, 13.5, 13.25, 13.375, "10:15"
}' >CAPTURE.TXT
# The histories: days of 1980 onwards, a record of the shape the program writes.
mkdir history
awk -v dir=history -v n="$files" -v r="$records" 'BEGIN {
  for (i = 0; i < n; i++) {
    f = sprintf("%s/H%04d.STK", dir, i)
    for (d = 0; d < r; d++)
      printf "\"%04d-%02d-%02d\",12.500,12.250,12.375,%d\r\n", 1980 + int(d / 250), 1 + int(d / 21) % 12, 1 + d % 21, 1000 + d >f
    close(f)
  }
}'
mkdir empty
bytes=$(cat history/*.STK | wc -c)

# measure NAME FROM: the capture converted RUNS times into a copy of FROM.
measure() {
  local name=$1 from=$2 times=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -rf data && cp -r "$from" data
    sync
    local start end rss
    start=$(date +%s.%N)
    /usr/bin/time -v -o time.txt "$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >report.txt || true
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
    if ((rss > peak)); then peak=$rss; fi
  done
  local added
  added=$(( $(find data -name '*.STK' -exec cat {} + | wc -l) - $(find "$from" -name '*.STK' -exec cat {} + | wc -l) ))
  printf '%s\n' "${times[@]}" | sort -g | awk -v name="$name" -v peak="$peak" -v added="$added" '
    { t[NR] = $1 } END { printf "| %s | %.3f | %.1f MiB | %d |\n", name, t[int((NR + 1) / 2)], peak / 1024, added }'
}

echo "$files files of $records records ($((bytes / 1048576)) MiB), a capture of one quote for each; $runs runs each"
echo
echo "| into | median s | peak memory | records added |"
echo "|---|---:|---:|---:|"
measure "empty files" empty
measure "the histories" history
rm -rf stored && cp -r data stored
measure "the histories, the capture converted before" stored
