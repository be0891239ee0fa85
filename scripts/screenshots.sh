#!/usr/bin/env bash
# Makes the README's pictures: ravlet in an 80x25 tmux pane, in colour and in
# monochrome, each showing the start screen with the ERROR window over it
# (a name that is not there was typed). Writes docs/screenshot-colour.png and
# docs/screenshot-mono.png. Uses build/ravlet if it is there; --build builds it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/deps.sh
if [ "${1:-}" = "--build" ] || [ ! -x build/ravlet ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target ravlet
fi

# tmux-256color, the entry for the terminal tmux is: with xterm-256color curses
# blanks cells by erasing with the background colour (bce), which tmux shows
# right but capture-pane -e leaves out, so those cells would lose their colour.
term=${SHOTS_TERM:-tmux-256color}
work=$(mktemp -d /tmp/ravlet-shots-XXXXXX)
# A server of our own, so no other tmux session is touched.
sock="ravlet-shots-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the pane shows TEXT, at most about ten seconds.
wait_for() {
  local text=$1
  for _ in $(seq 100); do
    if tmux -L "$sock" capture-pane -p -t shots 2>/dev/null | grep -qF -- "$text"; then
      return 0
    fi
    sleep 0.1
  done
  echo "screenshots: the screen never showed \"$text\"" >&2
  tmux -L "$sock" capture-pane -p -t shots >&2 || true
  return 1
}

# shot MODE PNG: MODE is the last field of the settings, COLOR or MONO.
shot() {
  local mode=$1 png=$2 dir="$work/$1"
  mkdir -p "$dir/DATA"
  # The settings name DATA\ as the data directory, where the capture is looked for too.
  sed "s/\"COLOR\"/\"$mode\"/" examples/KVELDRIN.DEF >"$dir/KVELDRIN.DEF"
  cp examples/QUOTES.TXT "$dir/DATA/"
  tmux -L "$sock" -f /dev/null new-session -d -s shots -x 80 -y 25 -c "$dir" \
    env TERM="$term" RAVLET_SOUND=off "$repo/build/ravlet"
  wait_for "Convert [path"
  tmux -L "$sock" send-keys -t shots NOPE.TXT Enter
  wait_for "not found"
  # Let the last of the window's output settle before it is read.
  sleep 0.3
  tmux -L "$sock" capture-pane -e -p -N -t shots >"$work/$mode.ans"
  tmux -L "$sock" kill-server
  /usr/bin/python3 scripts/ansi2png.py "$work/$mode.ans" "$png"
  echo "wrote $png"
}

mkdir -p docs
shot COLOR docs/screenshot-colour.png
shot MONO docs/screenshot-mono.png
