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

step "PCRE2 for mingw-w64 (build-windows/pcre2/, built once)"
# Debian builds no mingw-w64 PCRE2: its source package (hashes checked by apt against the signed
# index) is built here as a static library with the same compiler. The system's apt sources are
# left as they are: apt reads a sources file of its own from the cache folder.
PCRE2_VERSION=10.42
pcre2=$PWD/build-windows/pcre2
pcre2_prefix=$pcre2/prefix
if [ ! -f "$pcre2_prefix/.built-$PCRE2_VERSION" ]; then
  mkdir -p "$pcre2/apt/lists/partial" "$pcre2/apt/cache/archives/partial"
  cat >"$pcre2/apt/src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_own=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$pcre2/apt"
    -o "Dir::State::Lists=$pcre2/apt/lists" -o "Dir::Cache=$pcre2/apt/cache"
    -o APT::Sandbox::User=root)
  orig=$pcre2/download/pcre2_$PCRE2_VERSION.orig.tar.gz
  if [ ! -f "$orig" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get "${apt_own[@]}" update -qq
    mkdir -p "$pcre2/download"
    (cd "$pcre2/download" && $SUDO apt-get "${apt_own[@]}" source --download-only -qq pcre2)
    if [ -n "$SUDO" ]; then $SUDO chown -R "$(id -u):$(id -g)" "$pcre2"; fi
  fi
  rm -rf "$pcre2/src" "$pcre2/build" "$pcre2_prefix"
  mkdir -p "$pcre2/src"
  tar -xzf "$orig" -C "$pcre2/src" --strip-components=1
  # 8-bit with Unicode and the JIT compiler, static; no pcre2grep, pcre2test or test programs.
  cmake -S "$pcre2/src" -B "$pcre2/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$pcre2_prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF \
    -DPCRE2_SUPPORT_LIBEDIT=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF >/dev/null
  cmake --build "$pcre2/build"
  cmake --install "$pcre2/build" >/dev/null
  touch "$pcre2_prefix/.built-$PCRE2_VERSION"
fi

step "build (build-windows/)"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVELTRANE_WERROR=$werror -DVELTRANE_PCRE2_PREFIX="$pcre2_prefix" \
  >/dev/null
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
