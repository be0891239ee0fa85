#!/usr/bin/env bash
# Builds in build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite there. Any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVLET_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
# faketime preloads its library in front of the sanitizer runtime, which is
# harmless here; leaks are reported at exit and fail the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0:detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
