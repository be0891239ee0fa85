#!/usr/bin/env bash
# ravlet --check against cat reading the same files: 20,000 files of 200
# records, and 160,000 files of 20 records, warm in the page cache; the
# best of three of each, and the peak memory of the check (/usr/bin/time -v)
# for both folders and for 2,000 files, to show it flat.
#
#   bench/check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ravlet=$(realpath "$build/ravlet")
work=$(mktemp -d "${TMPDIR:-/tmp}/ravlet-bench-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

make_folder() {  # folder files records
  mkdir -p "$1"
  python3 - "$1" "$2" "$3" <<'PY'
import sys, os
folder, files, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
body = "".join('"%04d-%02d-%02d",45.250,44.125,44.875,%d\r\n' % (1900 + d // 336, d // 28 % 12 + 1, d % 28 + 1, 1000 + d)
               for d in range(records))
for i in range(files):
    with open(os.path.join(folder, "S%06d.STK" % i), "w", newline="") as f:
        f.write(body)
PY
}

best() {  # best wall time of three runs of a command, in seconds
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N)
    b=$(python3 -c "a=$e-$s; b='$b'; print(a if b=='' or a<float(b) else b)")
  done
  echo "$b"
}

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }

for shape in "20000 200" "160000 20" "2000 200" "2000 2000"; do
  set -- $shape
  dir="$work/d-$1-$2"
  make_folder "$dir" "$1" "$2"
  (cd "$dir" && find . -name "*.STK" -print0 | xargs -0 cat >/dev/null)  # warm
  t_cat=$(cd "$dir" && best sh -c 'find . -name "*.STK" -print0 | xargs -0 cat')
  t_chk=$(best "$ravlet" --check "$dir")
  mem=$(peak "$ravlet" --check "$dir")
  ratio=$(python3 -c "print(round($t_chk/$t_cat, 2))")
  echo "$1 files of $2 records: check ${t_chk}s, cat ${t_cat}s, ratio $ratio; peak ${mem} KiB"
  rm -rf "$dir"
done
