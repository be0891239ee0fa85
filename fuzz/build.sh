#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >/dev/null
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVLET_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_capture fuzz_settings fuzz_cmdline fuzz_fixdate fuzz_recfmt fuzz_yearrule fuzz_fileend fuzz_numbers fuzz_namecache fuzz_namecache_listing fuzz_mend
