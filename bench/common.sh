# Shared start of the benchmark scripts (sourced, from the repository root):
# builds the named targets in build-bench/ and makes a scratch folder $work,
# removed at exit, holding a KVELDRIN.DEF that names $work/data by its full
# path with silent tones. Sets repo, build, ravlet and work; cds into $work.
bench_setup() {
  local prefix=$1
  shift
  repo=$(pwd)
  scripts/deps.sh >/dev/null
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRAVLET_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target ravlet "$@" >/dev/null
  ravlet="$repo/$build/ravlet"
  work=$(mktemp -d "/tmp/$prefix.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  # Field 1: the data directory, by its full path; field 2: tone length 0.
  printf '%s,0,,,,,COLOR\r\n' "$work/data" >KVELDRIN.DEF
}
