#!/usr/bin/env bash
# The suite as users start it, beyond scripts/test.sh and test-sanitize.sh
# (run those first; their build trees are reused):
#   - the kill test 30 times in a row;
#   - the whole suite from a clone in a folder only its owner may enter
#     (mode 0700, as a checkout under /root is);
#   - with TMPDIR naming a fresh folder, 100 characters long, after which
#     /dev/shm must hold no new faketime files of ended processes (what a
#     killed child with libfaketime preloaded leaves);
#   - with /tmp mounted noexec, where a private mount namespace allows it;
#   - the sanitizer pass with ASAN_OPTIONS already set by the user.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=$(nproc)
step() { echo; echo "== $*"; }

step "kill tests, 30 runs in a row each (the kinds of capture side by side)"
ctest --test-dir build -R KillTest --repeat until-fail:30 -j3 --output-on-failure

step "the suite from a clone in a 0700 folder (as $(id -un))"
home=$repo/build-anywhere/home
rm -rf "$repo/build-anywhere"
mkdir -p "$home"
chmod 0700 "$home"
git clone -q "$repo" "$home/ravlet"  # what is committed
cmake -S "$home/ravlet" -B "$home/ravlet/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$home/ravlet/build" -j"$jobs" >/dev/null
ctest --test-dir "$home/ravlet/build" --output-on-failure -j"$jobs"
rm -rf "$repo/build-anywhere"

step "the suite with TMPDIR naming a fresh folder of 100 characters"
# faketime files whose process has ended (others may be in use right now).
faketime_debris() {
  local f pid
  for f in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$f" ] || continue
    pid=${f##*_}
    [ -d "/proc/$pid" ] || echo "$f"
  done | sort
}
debris_before=$(faketime_debris)
base=$(mktemp -d "${TMPDIR:-/tmp}/ravlet-tmpdir.XXXXXX")
fresh=$base
while [ ${#fresh} -lt 100 ]; do fresh=$fresh/d; done
fresh=${fresh:0:100}
mkdir -p "$fresh"
TMPDIR=$fresh ctest --test-dir build --output-on-failure -j"$jobs"
rmdir "$fresh"  # the tests left nothing behind
rm -rf "$base"
new_debris=$(comm -13 <(echo "$debris_before") <(faketime_debris) | sed '/^$/d')
if [ -n "$new_debris" ]; then
  echo "left in /dev/shm by the suite:"
  echo "$new_debris"
  exit 1
fi

step "the suite with /tmp mounted noexec"
# /tmp itself when the build tree lies elsewhere; otherwise a noexec folder
# that TMPDIR names, which the tests take the same way.
noexec_run='
  if [ "${repo#/tmp/}" = "$repo" ]; then
    mount -t tmpfs -o noexec,mode=1777 tmpfs /tmp && unset TMPDIR
  else
    mkdir -p "$repo/build/noexec-tmp" &&
      mount -t tmpfs -o noexec,mode=1777 tmpfs "$repo/build/noexec-tmp" &&
      export TMPDIR="$repo/build/noexec-tmp"
  fi || exit 90
  ctest --test-dir "$repo/build" --output-on-failure -j"$jobs"'
unshare_cmd=(unshare -m)
[ "$(id -u)" -eq 0 ] || unshare_cmd=(unshare -rm)
status=0
if "${unshare_cmd[@]}" true 2>/dev/null; then
  repo=$repo jobs=$jobs "${unshare_cmd[@]}" bash -c "$noexec_run" || status=$?
  if [ "$status" -eq 90 ]; then
    echo "NOT RUN: no tmpfs can be mounted here"
  elif [ "$status" -ne 0 ]; then
    exit "$status"
  fi
else
  echo "NOT RUN: no private mount namespace here to mount a noexec /tmp in"
fi

step "the sanitizer pass with ASAN_OPTIONS set by the user"
ASAN_OPTIONS=detect_leaks=1 scripts/test-sanitize.sh
