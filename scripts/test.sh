#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Progress lines are fitted into 80 columns; messages and a failing test's
# output pass whole.
fit="python3 -u scripts/fit-lines.py"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON | $fit
cmake --build build -j"$(nproc)" | $fit
ctest --test-dir build --output-on-failure -j"$(nproc)" | $fit
