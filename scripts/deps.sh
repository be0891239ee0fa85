#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "build", only those
# the program's build needs; without it, also those of the tests, the
# benchmarks, the fuzzing and the Debian package.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libasound2-dev)
if [ "${1:-}" != build ]; then
  packages+=(libgtest-dev libvterm-dev faketime tmux sox clang libclang-rt-14-dev hyperfine gawk jq groff-base
             man-db time dpkg-dev file lintian python3 python3-pil fonts-dejavu-core dosbox nasm git util-linux)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
