#!/usr/bin/env bash
# Installs what is needed, builds the page and the program (not the tests: scripts/test.sh builds
# those), and opens the editor. Arguments go to the program; relative
# paths are taken from the folder this was started in.
set -euo pipefail
caller="$PWD"
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
bash scripts/build.sh --program
cd "$caller"
exec "$repo/build/veltrane-studio" "$@"
