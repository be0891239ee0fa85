#!/usr/bin/env bash
# The conversion benchmark: ravlet against its floor and a gawk peer.
#
#   bench/run.sh            all nine captures (10,000 / 100,000 / 1,000,000
#                           quote lines over 50 / 500 / 5,000 symbols)
#   bench/run.sh quick      the 10,000- and 100,000-line captures only
#
# Each capture is converted by `build-bench/ravlet /F... /NE` without a
# terminal and with silent tones, by the floor (bench/floor.cpp: one open,
# write and close per record and nothing else) and by the gawk peer
# (bench/peer.awk), timed with hyperfine, each run into a fresh data
# directory after a sync. The programs take turns run by run, so that a slow
# spell of the machine falls on all of them alike. The peer's files are
# checked to hold the same bytes as ravlet's. Peak memory is the maximum
# resident set of a ravlet run; the instructions per record are counted by
# callgrind (bench/instructions.sh), which does not scatter as times do.
# Results go to bench/out/results.md (and the raw hyperfine JSON beside it).
# Nothing here is part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-full}

. bench/common.sh
bench_setup ravlet-bench ravlet_gencapture ravlet_floor
floor="$repo/$build/bench/ravlet_floor"
gencapture="$repo/$build/bench/ravlet_gencapture"

out="$repo/bench/out"
mkdir -p "$out"
cat >fresh.sh <<'EOF'
#!/bin/sh
rm -rf data floor peer && mkdir data floor peer && sync
EOF
chmod +x fresh.sh

lines_list="10000 100000 1000000"
[ "$mode" = quick ] && lines_list="10000 100000"
# Timed runs of each program: one after another in turns (ravlet, floor,
# gawk, then floor, gawk, ravlet...), each one run of hyperfine.
runs_for() {
  case $1 in
    10000) echo 15 ;;
    100000) echo 9 ;;
    *) echo 3 ;;
  esac
}

results="$out/results.md"
{
  echo "# Conversion benchmark"
  echo
  echo "Machine: the run allowed $(bench_cpus), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
       "/tmp on $(df -T /tmp | awk 'NR==2 {print $2 " (" $1 ")"}'); $(uname -sr); $(git -C "$repo" rev-parse --short HEAD); $(date -u +%Y-%m-%d)."
  echo
  echo "Medians of all runs (the programs taking turns run by run, a sync before each); records per second = quote lines / median time;" \
       "user and kernel time per record = the medians of each run's user and system time / quote lines."
  echo
  echo "| quote lines | symbols | runs | ravlet s | floor s | gawk s | ravlet rec/s | floor rec/s | gawk rec/s | ravlet/floor | gawk/ravlet | ravlet user+kernel µs/rec | floor user+kernel µs/rec | ravlet max RSS KiB | same bytes as gawk |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|"
} >"$results"

for lines in $lines_list; do
  for symbols in 50 500 5000; do
    cap="CAP-$lines-$symbols.TXT"
    "$gencapture" "$cap" "$lines" "$symbols"
    runs=$(runs_for "$lines")
    echo "== $lines quote lines over $symbols symbols ($runs runs of each program, in turns)" >&2
    declare -A commands=(
      [ravlet]="$ravlet '/F.\\$cap' /NE"
      [floor]="$floor $cap $work/floor"
      [gawk]="gawk -v dir=$work/peer -f $repo/bench/peer.awk $cap")
    rm -f "$out"/hyperfine-"$lines-$symbols"-*.json
    order=(ravlet floor gawk)
    for run in $(seq 1 "$runs"); do
      for name in "${order[@]}"; do
        warmup=0
        [ "$run" -eq 1 ] && warmup=1
        hyperfine -N --warmup $warmup --runs 1 --prepare ./fresh.sh --style none \
          --export-json "$out/hyperfine-$lines-$symbols-$name-$run.json" -n "$name" "${commands[$name]}" >&2
      done
      order=("${order[@]:1}" "${order[0]}")
    done
    # One more run of each, checked: every record there, the peer's bytes
    # the same as ravlet's; ravlet's peak memory with it.
    ./fresh.sh
    status=0
    /usr/bin/time -f '%M' -o rss.txt "$ravlet" "/F.\\$cap" /NE </dev/null >report.txt || status=$?
    "$floor" "$cap" "$work/floor" >/dev/null
    gawk -v dir="$work/peer" -f "$repo/bench/peer.awk" "$cap"
    stored=$(bench_records data)
    same=no
    if [ "$status" -eq 0 ] && [ "$stored" -eq "$lines" ] && diff -r data peer >/dev/null; then same=yes; fi
    [ "$(bench_records floor)" -eq "$lines" ] || same="$same (floor short)"
    rss=$(tail -1 rss.txt)

    # The median over all runs of a program: of its times, or (with a
    # second argument) of its user or system times.
    med() {
      jq -r ".results[0].${2:-times[]}" "$out"/hyperfine-"$lines-$symbols-$1"-*.json | sort -g |
        awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
    }
    r=$(med ravlet) f=$(med floor) g=$(med gawk)
    awk -v l="$lines" -v s="$symbols" -v n="$runs" -v r="$r" -v f="$f" -v g="$g" \
        -v ru="$(med ravlet user)" -v rk="$(med ravlet system)" -v fu="$(med floor user)" -v fk="$(med floor system)" \
        -v rss="$rss" -v same="$same" 'BEGIN {
      printf "| %d | %d | %d | %.3f | %.3f | %.3f | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f+%.2f | %.2f+%.2f | %d | %s |\n",
             l, s, n, r, f, g, l / r, l / f, l / g, r / f, g / r, ru * 1e6 / l, rk * 1e6 / l, fu * 1e6 / l, fk * 1e6 / l, rss, same }' >>"$results"
    rm -f "$cap"
  done
done

# User-space instructions per record, beside the times.
{
  echo
  (cd "$repo" && bench/instructions.sh)
} >>"$results"

# Start-up without a terminal: launch, settings, first prompt, Escape from
# the empty input, completion screen, exit.
./fresh.sh
hyperfine -N --warmup 3 --runs 50 --export-json "$out/hyperfine-startup.json" -n startup "$ravlet" >&2
startup=$(jq -r '.results[0].median' "$out/hyperfine-startup.json")
{
  echo
  awk -v t="$startup" 'BEGIN { printf "Start-up without a terminal (launch to exit through the first prompt, Escape at once): median %.2f ms.\n", t * 1000 }'
} >>"$results"


# The terminal measurements, when libvterm is there.
[ -x "$repo/$build/bench/ravlet_ptyrun" ] || cmake --build "$repo/$build" --target ravlet_ptyrun >/dev/null 2>&1 || true
if [ -x "$repo/$build/bench/ravlet_ptyrun" ]; then
  cd "$repo" && bench/terminal.sh
fi
cat "$results"
