#!/usr/bin/env bash
# Checks the Debian package without installing it: the shipped desktop entry and metainfo
# validate, lintian reports no error or warning, and the package unpacked into a temporary root
# runs as an installed copy with the shipped plugins and templates.
# Usage: scripts/check-package.sh [package.deb]   (default: the one scripts/package.sh built)
set -euo pipefail
cd "$(dirname "$0")/.."

deb="${1:-build/veltrane-studio_1.0.0_$(dpkg --print-architecture).deb}"
app_id=dev.veltrane.studio
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs a command and fails the check when it prints a line matching the pattern.
no_lines_matching() {
  local pattern="$1" label="$2"
  shift 2
  local output
  output=$("$@" 2>&1) || fail "$label exited with status $?: $output"
  if grep -E "$pattern" <<<"$output"; then fail "$label reported the lines above"; fi
}

echo "-- desktop entry and metainfo"
no_lines_matching ': error:' desktop-file-validate desktop-file-validate packaging/$app_id.desktop
no_lines_matching '^(E|W):' "appstreamcli validate" appstreamcli validate --no-net \
  packaging/$app_id.metainfo.xml

echo "-- lintian"
# Information tags are allowed; errors and warnings are not. Lintian says when it runs as root.
no_lines_matching '^(E|W):' lintian lintian --fail-on none "$deb"

echo "-- the unpacked package"
root=$(mktemp -d)
data=$(mktemp -d)
trap 'rm -rf "$root" "$data"' EXIT
dpkg -x "$deb" "$root"
program="$root/usr/bin/veltrane-studio"
invoke() { "$program" --data-dir="$data" --invoke "$@"; }

edition=$(invoke edition_info)
[ "$edition" = '{"edition":"installed","resources_loaded":true}' ] ||
  fail "edition_info from the package: $edition"

# Every shipped description and template is read back, so none of them is malformed.
shipped_plugins=$(find resources/plugins -name '*.json' | wc -l)
count() { node -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).length)'; }
listed_plugins=$(invoke list_installed_plugins | count)
[ "$listed_plugins" -eq "$shipped_plugins" ] ||
  fail "$listed_plugins of $shipped_plugins shipped plugins listed"
shipped_templates=$(find resources/templates/python resources/templates/rust \
  resources/templates/react-ts -type f | wc -l)
templates=$(invoke list_installed_templates)
listed_templates=$(count <<<"$templates")
[ "$listed_templates" -eq "$shipped_templates" ] ||
  fail "$listed_templates of $shipped_templates shipped templates listed"
grep -q '"id":"python:main.py"' <<<"$templates" || fail "python:main.py is not listed"

help=$("$program" --help)
grep -q 'veltrane-studio \[options\] \[folder\] \[file...\]' <<<"$help" ||
  fail "--help does not show the paths form"

# The desktop entry starts the program by the name the package puts on PATH, and names the
# window class the program sets.
grep -qx 'Exec=veltrane-studio %F' "$root/usr/share/applications/$app_id.desktop" ||
  fail "Exec line of the desktop entry"
grep -qx "StartupWMClass=$app_id" "$root/usr/share/applications/$app_id.desktop" ||
  fail "StartupWMClass of the desktop entry"
for size in 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  # The PNG header's IHDR chunk holds the width and height.
  dimensions=$(node -e 'const d = require("fs").readFileSync(process.argv[1]);
console.log(`${d.readUInt32BE(16)}x${d.readUInt32BE(20)}`)' "$png")
  [ "$dimensions" = "${size}x${size}" ] || fail "$png is $dimensions"
done

if ((failures)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
