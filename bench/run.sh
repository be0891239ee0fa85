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
# directory. The peer's files are checked to hold the same bytes as
# ravlet's. Peak memory is the maximum resident set of a ravlet run.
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
rm -rf data floor peer && mkdir data floor peer
EOF
chmod +x fresh.sh

lines_list="10000 100000 1000000"
[ "$mode" = quick ] && lines_list="10000 100000"
# Rounds of runs, the three programs taking turns, so that a slow spell
# of the machine does not fall on one of them alone.
rounds=3
runs_for() {
  case $1 in
    10000) echo 5 ;;
    100000) echo 3 ;;
    *) echo 1 ;;
  esac
}

results="$out/results.md"
{
  echo "# Conversion benchmark"
  echo
  echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
       "/tmp on $(df -T /tmp | awk 'NR==2 {print $2 " (" $1 ")"}'); $(uname -sr); $(date -u +%Y-%m-%d)."
  echo
  echo "Medians of all hyperfine runs ($rounds rounds, the programs taking turns); records per second = quote lines / median time."
  echo
  echo "| quote lines | symbols | ravlet s | floor s | gawk s | ravlet rec/s | floor rec/s | gawk rec/s | ravlet/floor | gawk/ravlet | ravlet max RSS KiB | same bytes as gawk |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|"
} >"$results"

for lines in $lines_list; do
  for symbols in 50 500 5000; do
    cap="CAP-$lines-$symbols.TXT"
    "$gencapture" "$cap" "$lines" "$symbols"
    runs=$(runs_for "$lines")
    echo "== $lines quote lines over $symbols symbols ($rounds rounds of $runs runs each)" >&2
    declare -A commands=(
      [ravlet]="$ravlet '/F.\\$cap' /NE"
      [floor]="$floor $cap $work/floor"
      [gawk]="gawk -v dir=$work/peer -f $repo/bench/peer.awk $cap")
    for round in $(seq 1 $rounds); do
      warmup=0
      [ "$round" -eq 1 ] && warmup=1
      for name in ravlet floor gawk; do
        hyperfine -N --warmup $warmup --runs "$runs" --prepare ./fresh.sh \
          --export-json "$out/hyperfine-$lines-$symbols-$name-$round.json" -n "$name" "${commands[$name]}" >&2
      done
    done
    # One more run of each, checked: every record there, the peer's bytes
    # the same as ravlet's; ravlet's peak memory with it.
    ./fresh.sh
    status=0
    /usr/bin/time -f '%M' -o rss.txt "$ravlet" "/F.\\$cap" /NE </dev/null >report.txt || status=$?
    "$floor" "$cap" "$work/floor" >/dev/null
    gawk -v dir="$work/peer" -f "$repo/bench/peer.awk" "$cap"
    stored=$(cat data/*.STK | wc -l)
    same=no
    if [ "$status" -eq 0 ] && [ "$stored" -eq "$lines" ] && diff -r data peer >/dev/null; then same=yes; fi
    [ "$(cat floor/*.STK | wc -l)" -eq "$lines" ] || same="$same (floor short)"
    rss=$(tail -1 rss.txt)

    # The median of all runs of all rounds.
    med() {
      jq -r '.results[0].times[]' "$out"/hyperfine-"$lines-$symbols-$1"-*.json | sort -g |
        awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
    }
    r=$(med ravlet) f=$(med floor) g=$(med gawk)
    awk -v l="$lines" -v s="$symbols" -v r="$r" -v f="$f" -v g="$g" -v rss="$rss" -v same="$same" 'BEGIN {
      printf "| %d | %d | %.3f | %.3f | %.3f | %.0f | %.0f | %.0f | %.2f | %.2f | %d | %s |\n",
             l, s, r, f, g, l / r, l / f, l / g, r / f, g / r, rss, same }' >>"$results"
    rm -f "$cap"
  done
done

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
