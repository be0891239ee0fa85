#!/usr/bin/env bash
# Installs what is missing, builds build/ravlet and converts the sample
# capture in a fresh folder, so the records it writes can be looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target ravlet
work=$(mktemp -d /tmp/ravlet-example-XXXXXX)
# The settings name DATA\ as the data directory, where the capture is looked for too.
mkdir "$work/DATA"
cp examples/KVELDRIN.DEF "$work"/
cp examples/QUOTES.TXT "$work/DATA/"
status=0
(cd "$work" && "$repo/build/ravlet" /FQUOTES.TXT) || status=$?
echo
echo "Records written in $work/DATA:"
for f in "$work"/DATA/*.STK; do
  echo "--- $(basename "$f")"
  cat "$f"
done
exit $status
