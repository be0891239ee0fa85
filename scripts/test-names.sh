#!/usr/bin/env bash
# Every test keeps its name from build to build: no parameter shown by its
# address ("# GetParam() = 0x55f1a40aa920"), which would break
# ctest --rerun-failed and a test's history. Run after scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
names=$(ctest --test-dir build -N)
# An address, or a parameter shown as its bytes (which hold its pointers).
if grep -E '0x[0-9a-fA-F]{6,}|-byte object <' <<<"$names"; then
  echo "test names above hold a memory address: give their parameter a PrintTo" >&2
  exit 1
fi
echo "$(grep -c 'Test *#' <<<"$names") test names, none with an address"
