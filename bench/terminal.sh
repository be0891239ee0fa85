#!/usr/bin/env bash
# ravlet in a terminal: a pseudo-terminal of 80x25 read by libvterm as fast
# as the output comes (bench/ptyrun.cpp). Times the same conversion with echo
# on and with echo off (/NE), and the start-up: launch to the first prompt on
# the screen. Appends its table to bench/out/results.md.
#
#   bench/terminal.sh [QUOTES [SYMBOLS [RUNS]]]     (defaults 100000, 500, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
quotes=${1:-100000}
symbols=${2:-500}
runs=${3:-5}

. bench/common.sh
bench_setup ravlet-term ravlet_gencapture ravlet_ptyrun
ptyrun="$repo/$build/bench/ravlet_ptyrun"

out="$repo/bench/out"
mkdir -p "$out"
"$repo/$build/bench/ravlet_gencapture" CAP.TXT "$quotes" "$symbols"
export RAVLET_SOUND=off

# Alternating echo off and on, each into a fresh data directory.
: >times.txt
for r in $(seq 1 "$runs"); do
  for mode in off on; do
    rm -rf data && mkdir data
    opt=/NE
    [ $mode = on ] && opt=
    ms=$("$ptyrun" -- "$ravlet" '/F.\CAP.TXT' $opt | awk '/^median/ {print $6}')
    [ "$(cat data/*.STK | wc -l)" -eq "$quotes" ] || { echo "echo $mode: records missing" >&2; exit 1; }
    echo "$mode $ms" >>times.txt
  done
done
median() { grep "^$1 " times.txt | awk '{print $2}' | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
off=$(median off)
on=$(median on)
startup=$("$ptyrun" --until 'Convert [path' --keys '\e' --runs 30 -- "$ravlet" | awk '/^median/ {print $3}')

{
  echo
  echo "In a terminal (pseudo-terminal 80x25, libvterm reading), $quotes quote lines over $symbols symbols, median of $runs runs:"
  echo
  echo "| echo off (/NE) ms | echo on ms | on/off |"
  echo "|---:|---:|---:|"
  awk -v a="$off" -v b="$on" 'BEGIN { printf "| %.0f | %.0f | %.2f |\n", a, b, b / a }'
  echo
  echo "Start-up in a terminal (launch to the first prompt on the screen): median of 30 runs $startup ms."
} | tee -a "$out/results.md"
