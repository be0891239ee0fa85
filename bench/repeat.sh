#!/usr/bin/env bash
# The cost of the look for records a file holds already: FILES price
# histories of RECORDS records each (default 500 and 2,000, of older days),
# a capture of QUOTES quote lines over those symbols (default 5,000), its
# first run (every record new: a later date than the files hold) and a
# second run of the same capture (every record held), each timed with
# hyperfine from the same files. RAVLET=path times another build of the
# program (an older one, for figures before and after) on the same files.
#
#   bench/repeat.sh [FILES [RECORDS [QUOTES]]]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-500}
records=${2:-2000}
quotes=${3:-5000}

. bench/common.sh
bench_setup ravlet-repeat ravlet_gencapture
ravlet=${RAVLET:-$ravlet}
"$repo/$build/bench/ravlet_gencapture" CAPTURE.TXT "$quotes" "$files"

bench_histories CAPTURE.TXT history "$records"
made=$(ls history | wc -l)

cat >fresh.sh <<'EOS'
#!/bin/sh
rm -rf data && cp -r history data && sync
EOS
chmod +x fresh.sh
./fresh.sh
"$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >/dev/null
rm -rf once && cp -r data once
cat >again.sh <<'EOS'
#!/bin/sh
rm -rf data && cp -r once data && sync
EOS
chmod +x again.sh

hyperfine -N --warmup 1 --runs 10 --prepare ./fresh.sh -n "first run" "$ravlet '/F.\\CAPTURE.TXT' /NE" \
  --export-json first.json >&2
hyperfine -N --warmup 1 --runs 10 --prepare ./again.sh -n "second run" "$ravlet '/F.\\CAPTURE.TXT' /NE" \
  --export-json second.json >&2
./again.sh
"$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >report.txt || true
added=$(( $(bench_records data) - $(bench_records once) ))
awk -v f="$(jq -r '.results[0].median' first.json)" -v s="$(jq -r '.results[0].median' second.json)" \
    -v files="$made" -v r="$records" -v q="$quotes" -v added="$added" 'BEGIN {
  printf "%d files of %d records, a capture of %d quote lines: first run %.1f ms, second run %.1f ms (medians); the second run added %d records\n",
         files, r, q, f * 1000, s * 1000, added
}'
