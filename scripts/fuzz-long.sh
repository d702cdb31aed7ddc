#!/usr/bin/env bash
# Runs every fuzz target for a long time, for occasional use (the tests run each for 30 s).
# Usage: scripts/fuzz-long.sh [seconds per target, default 1800] [targets...]
# The corpus grows in build-fuzz/corpus/<target> and is kept between runs; crashing inputs go to
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1800}"
shift || true
exec bash scripts/fuzz.sh "$seconds" "$@"
