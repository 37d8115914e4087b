#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
#   scripts/install-deps.sh linux     the Linux program and its tests
#   scripts/install-deps.sh all       also the Windows .exe (MinGW-w64) and Wine, tmux, setpriv,
#                                     clang with libFuzzer
set -euo pipefail

packages=(cmake make g++ googletest clang-format)
if [ "${1:-all}" = all ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 tmux util-linux clang libclang-rt-14-dev time bc)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
