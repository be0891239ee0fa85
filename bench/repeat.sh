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

# The histories: one file per symbol of the capture, days of 1980 onwards.
mkdir history
awk -v dir=history -v n="$records" '
  substr($0, 23, 1) == "." && index($0, ".") == 23 {
    s = substr($0, 1, 7); sub(/ +$/, "", s); sub(/ /, "_", s)
    if (!(s in seen)) { seen[s] = 1; names[++k] = s }
  }
  END {
    for (i = 1; i <= k; i++) {
      f = dir "/" names[i] ".STK"
      for (r = 0; r < n; r++)
        printf "\"%04d-%02d-%02d\",12.500,12.250,12.375,%d\r\n", 1980 + int(r / 336), 1 + int(r / 28) % 12, 1 + r % 28, 1000 + r >f
      close(f)
    }
  }' CAPTURE.TXT
made=$(ls history | wc -l)

cat >fresh.sh <<'EOS'
#!/bin/sh
rm -rf data && cp -r history data
EOS
chmod +x fresh.sh
./fresh.sh
"$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >/dev/null
rm -rf once && cp -r data once
cat >again.sh <<'EOS'
#!/bin/sh
rm -rf data && cp -r once data
EOS
chmod +x again.sh

hyperfine -N --warmup 1 --runs 10 --prepare ./fresh.sh -n "first run" "$ravlet '/F.\\CAPTURE.TXT' /NE" \
  --export-json first.json >&2
hyperfine -N --warmup 1 --runs 10 --prepare ./again.sh -n "second run" "$ravlet '/F.\\CAPTURE.TXT' /NE" \
  --export-json second.json >&2
./again.sh
"$ravlet" '/F.\CAPTURE.TXT' /NE </dev/null >report.txt || true
added=$(( $(cat data/*.STK | wc -l) - $(cat once/*.STK | wc -l) ))
awk -v f="$(jq -r '.results[0].median' first.json)" -v s="$(jq -r '.results[0].median' second.json)" \
    -v files="$made" -v r="$records" -v q="$quotes" -v added="$added" 'BEGIN {
  printf "%d files of %d records, a capture of %d quote lines: first run %.1f ms, second run %.1f ms (medians); the second run added %d records\n",
         files, r, q, f * 1000, s * 1000, added
}'
