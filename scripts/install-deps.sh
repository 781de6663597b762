#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing vesk needs and
# that are not there yet. Usage: scripts/install-deps.sh run|test
set -euo pipefail

packages=(build-essential cmake pkg-config libopenmpt-dev libsdl2-dev libtelnet-dev)
if [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libvterm-dev python3 clang nasm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
