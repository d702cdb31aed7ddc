#!/usr/bin/env bash
# Runs the end-to-end tests in the real window (Xvfb is started when there is no display).
# Usage: bash e2e/run.sh [test files...]
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in WebKitWebDriver Xvfb xprop xwininfo xwd node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is missing; run bash scripts/install-deps.sh" >&2
    exit 1
  fi
done
exec node e2e/run.mjs "$@" </dev/null
