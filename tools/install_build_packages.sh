#!/usr/bin/env bash
# Installs the Debian packages that building and testing the package need,
# only those that are missing: used by `.ci/run` and by the Makefile's build
# targets, so that `make demo` and `make test` work alone on a fresh machine.
# Packages named as arguments are needed too (the fuzz build's clang).
set -euo pipefail

# The list is tools/build-packages.txt, one package a line.
mapfile -t listed < <(grep -v '^[[:space:]]*\(#\|$\)' "$(dirname "$0")/build-packages.txt")
packages=("${listed[@]}" "$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing missing packages: ${missing[*]}" >&2
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
