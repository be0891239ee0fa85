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

# The CPUs this run may use, and the machine's: "3 of 15 CPUs (0-2)".
bench_cpus() {
  local allowed
  allowed=$(taskset -pc $$ 2>/dev/null | sed 's/.*: *//')
  echo "$(nproc) of $(nproc --all) CPUs${allowed:+ ($allowed)}"
}

# Price histories for the symbols of a capture: in folder DIR, one file per
# symbol with RECORDS records of days of 1980 onwards, older than any quote.
#   bench_histories CAPTURE DIR RECORDS
bench_histories() {
  mkdir -p "$2"
  awk -v dir="$2" -v n="$3" '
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
    }' "$1"
}

# The lines of every .STK file in a folder (any letter case), however many
# files it holds.
bench_records() { find "$1" -maxdepth 1 -type f -iname '*.STK' -exec cat {} + | wc -l; }
