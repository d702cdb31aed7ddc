#!/usr/bin/env bash
# Builds the page (ui/dist), the program (build/veltrane-studio) and the tests (build/veltrane_tests).
# With --program: the page and the program only (what opening the editor needs).
set -euo pipefail
targets=()
case "${1:-}" in
  --program) targets=(--target veltrane-studio) ;;
  "") ;;
  *)
    echo "usage: bash scripts/build.sh [--program]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

if [ -f ui/package.json ]; then
  # Reinstall the page's packages only when the lock file changed.
  stamp=ui/node_modules/.lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
  (cd ui && npx vite build --logLevel warn)
fi

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_WERROR=$werror >/dev/null
cmake --build build "${targets[@]}"
