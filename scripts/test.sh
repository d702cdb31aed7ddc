#!/usr/bin/env bash
# Installs what is needed, builds, and runs every check: formatting, lint and types, the
# back end's tests (also built for Windows and run under Wine), the page's tests, the Debian
# package, the end-to-end tests in the real window and short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

echo "== formatting (clang-format)"
folders=(src)
if [ -d fuzz ]; then folders+=(fuzz); fi
find "${folders[@]}" \( -name '*.cc' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror

if [ -f ui/package.json ]; then
  echo "== page: types, lint, tests"
  (cd ui && npx tsc --noEmit && npx eslint . && npx prettier --check . &&
    npx madge --circular --extensions ts,tsx src && npx vitest run --passWithNoTests)
fi

echo "== back end tests"
(cd build && ctest --output-on-failure -j2 --timeout 300)

echo "== back end for Windows (mingw-w64, tests under Wine)"
bash scripts/test-windows.sh

echo "== Debian package (build, validators, lintian, the unpacked copy)"
bash scripts/package.sh --no-build
bash scripts/check-package.sh

if [ -f e2e/run.sh ]; then
  echo "== end-to-end tests in the real window"
  bash e2e/run.sh
fi

if [ -f scripts/fuzz.sh ]; then
  echo "== fuzzing"
  bash scripts/fuzz.sh 30
fi
echo "All checks passed."
