#!/usr/bin/env bash
# Installs what is needed, builds, and opens the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/veltrane-studio "$@"
