#!/usr/bin/env bash
# Installs the Debian packages that building, running, packaging or testing vesk
# needs and that are not there yet. Usage: scripts/install-deps.sh run|test
# As root it runs apt-get itself, otherwise through sudo; without either it
# prints the apt-get line to run as root and exits with status 1.
set -euo pipefail

# dpkg-dev (dpkg-shlibdeps) and file find the package's run-time dependencies.
packages=(build-essential cmake pkg-config libopenmpt-dev libsdl2-dev libtelnet-dev dpkg-dev file)
if [ "${1:-run}" = test ]; then
  # groff-base renders the manual page.
  packages+=(libgtest-dev libvterm-dev python3 clang nasm groff-base)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "vesk needs these Debian packages, and installing them takes root: ${missing[*]}"
      echo "Run this as root (after apt-get update if the package lists are old), then try again:"
      echo "  $install_line"
    } >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
