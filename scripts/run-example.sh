#!/usr/bin/env bash
# Installs what the build needs and is missing, builds build/ravlet (without
# the tests) and converts the sample capture in a fresh folder under /tmp,
# which it leaves for the records to be looked at and names at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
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
echo
echo "Left in $work; remove it with:"
echo "  rm -r $work"
exit $status
