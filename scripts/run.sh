#!/usr/bin/env bash
# Installs what is needed, builds, and opens the editor. Arguments go to the program; relative
# paths are taken from the folder this was started in.
set -euo pipefail
caller="$PWD"
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
bash scripts/build.sh
cd "$caller"
exec "$repo/build/veltrane-studio" "$@"
