#!/usr/bin/env bash
# Builds the back end for 64-bit Windows with mingw-w64 and runs its tests under Wine, both from
# Debian. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
step() { echo "== $1 ($((SECONDS - started)) s so far)"; }

step "packages: mingw-w64, Wine, cmake, ninja, GoogleTest's sources, nlohmann-json"
PACKAGES=(g++-mingw-w64-x86-64 wine64 cmake ninja-build googletest nlohmann-json3-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

step "build (build-windows/)"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVELTRANE_WERROR=$werror >/dev/null
cmake --build build-windows --target veltrane_tests veltrane-studio

step "Wine: a fresh prefix"
wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then wine=$(command -v wine64 || command -v wine); fi
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d /tmp/veltrane-wine.XXXXXX)
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# No display: Wine's own dialogs stay closed.
DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true

step "tests under Wine"
DISPLAY= "$wine" build-windows/veltrane_tests.exe --gtest_brief=1
step "done"
