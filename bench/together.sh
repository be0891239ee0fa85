#!/usr/bin/env bash
# The cost of runs that meet: two runs of the same capture (QUOTES quote
# lines over FILES symbols, default 20,000 and 500) into price histories of
# RECORDS records each (default 500), started together, against the same two
# one after the other, each timed with hyperfine from the same files. Runs
# into one folder go one after the other in either case (the second waits
# for the first's lock), so the two should cost about the same; the second
# run adds nothing in both.
#
#   bench/together.sh [FILES [RECORDS [QUOTES]]]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-500}
records=${2:-500}
quotes=${3:-20000}

. bench/common.sh
bench_setup ravlet-together ravlet_gencapture
"$repo/$build/bench/ravlet_gencapture" CAPTURE.TXT "$quotes" "$files"
bench_histories CAPTURE.TXT history "$records"

cat >fresh.sh <<'EOS'
#!/bin/sh
rm -rf data && cp -r history data && sync
EOS
chmod +x fresh.sh
run="$ravlet '/F.\\CAPTURE.TXT' /NE </dev/null >/dev/null"
hyperfine --warmup 1 --runs 10 --prepare ./fresh.sh \
  -n "one after the other" "$run; $run" \
  -n "two at once" "$run & $run & wait" \
  --export-json together.json >&2
./fresh.sh
sh -c "$run; $run"
mv data apart
./fresh.sh
sh -c "$run & $run & wait"
# Files that differ from the ones the runs one after the other leave.
differ=$(diff -rq apart data | wc -l)
awk -v a="$(jq -r '.results[0].median' together.json)" -v b="$(jq -r '.results[1].median' together.json)" \
    -v f="$files" -v r="$records" -v q="$quotes" -v differ="$differ" -v cpus="$(bench_cpus)" 'BEGIN {
  printf "%d files of %d records, a capture of %d quote lines run twice, %s: one after the other %.1f ms, two at once %.1f ms (medians); files unlike the ones after one run and then the other: %d\n",
         f, r, q, cpus, a * 1000, b * 1000, differ
}'
