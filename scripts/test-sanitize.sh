#!/usr/bin/env bash
# Builds in build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite there. Any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVLET_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
# Leaks are reported at exit and fail the run. The user's own options come
# after ours, so they are kept (and win where they say otherwise); the tests
# that preload a library add what that needs themselves.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
