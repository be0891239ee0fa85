#!/usr/bin/env bash
# Peak memory of a conversion with the echo on and with /NE, measured with
# /usr/bin/time -v on build-bench/ravlet without a terminal, silent tones:
#   - TEXT lines of other text (default 1,000,000) spread between
#     QUOTES quote lines (default 1,000): what is not a record;
#   - MANY quote lines (default 100,000) with the generator's few headers.
# Each line of the output names the capture, the mode and the peak.
#
#   bench/memory.sh [TEXT [QUOTES [MANY]]]
set -euo pipefail
cd "$(dirname "$0")/.."
text=${1:-1000000}
quotes=${2:-1000}
many=${3:-100000}

. bench/common.sh
bench_setup ravlet-memory ravlet_gencapture
gencapture="$repo/$build/bench/ravlet_gencapture"

# The quotes of a small capture with text lines of a session between them,
# about the same number after each quote.
"$gencapture" QUOTES.TXT "$quotes" 50
awk -v text="$text" -v quotes="$quotes" '
  { printf "%s\n", $0 }
  substr($0, 23, 1) == "." && index($0, ".") == 23 {
    for (n = int(text / quotes) + (++q <= text % quotes); n > 0; --n)
      printf "News item %d: markets closed mixed after a quiet session\r\n", ++t
  }' QUOTES.TXT >TEXT.TXT
"$gencapture" MANY.TXT "$many" 500

# Peak resident memory in KiB of one run on a fresh data folder.
peak() {
  rm -rf data && mkdir data
  /usr/bin/time -v "$ravlet" "/F.\\$1" "${@:2}" </dev/null >report.txt 2>time.txt || true
  awk -F': *' '/Maximum resident set size/ { print $2 }' time.txt
}

for capture in TEXT.TXT MANY.TXT; do
  lines=$(wc -l <"$capture")
  echo_on=$(peak "$capture")
  echo_off=$(peak "$capture" /NE)
  awk -v c="$capture" -v l="$lines" -v on="$echo_on" -v off="$echo_off" 'BEGIN {
    printf "%s (%d lines): echo on %.1f MiB, /NE %.1f MiB, ratio %.2f\n", c, l, on / 1024, off / 1024, on / off
  }'
done
