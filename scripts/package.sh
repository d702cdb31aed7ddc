#!/usr/bin/env bash
# Builds the Debian package build/veltrane-studio_<version>_<arch>.deb: the program, its window
# module and resources/ under /usr/lib/veltrane-studio, a link in /usr/bin, the desktop entry,
# the icons, the AppStream metainfo and the manual page.
# Usage: scripts/package.sh [--no-build]   (--no-build: package what build/ holds already)
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022

if [ "${1:-}" != "--no-build" ]; then bash scripts/build.sh; fi

name=veltrane-studio
app_id=dev.veltrane.studio
version=$(sed -n 's/^project(veltrane_studio VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
maintainer="Veltrane Studio developers <packages@veltrane.dev>"
deb="build/${name}_${version}_${arch}.deb"

for file in build/$name build/veltrane-window.so; do
  [ -f "$file" ] || { echo "missing $file: build the program first" >&2; exit 1; }
done

work=build/package
root=$work/root
lib=$root/usr/lib/$name
share=$root/usr/share
rm -rf "$work"
mkdir -p "$lib" "$root/usr/bin" "$root/DEBIAN" "$work/debian"

# The program and its window module, stripped as Debian's own packages are.
install -m 0755 build/$name "$lib/$name"
install -m 0644 build/veltrane-window.so "$lib/veltrane-window.so"
strip --remove-section=.comment --remove-section=.note "$lib/$name"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$lib/veltrane-window.so"
ln -s "../lib/$name/$name" "$root/usr/bin/$name"

# The resources folder: its install-mode.json marks the copy as installed.
cp -r resources "$lib/resources"
find "$lib/resources" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +

install -D -m 0644 packaging/$app_id.desktop "$share/applications/$app_id.desktop"
install -D -m 0644 packaging/$app_id.metainfo.xml "$share/metainfo/$app_id.metainfo.xml"
install -D -m 0644 packaging/$app_id.svg "$share/icons/hicolor/scalable/apps/$app_id.svg"
for size in 128 256; do
  folder="$share/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$folder"
  rsvg-convert -w "$size" -h "$size" packaging/$app_id.svg -o "$folder/$app_id.png"
  chmod 0644 "$folder/$app_id.png"
done
install -D -m 0644 packaging/$name.1 "$share/man/man1/$name.1"
gzip -9n "$share/man/man1/$name.1"
install -D -m 0644 packaging/copyright "$share/doc/$name/copyright"
install -m 0644 packaging/changelog "$share/doc/$name/changelog"
gzip -9n "$share/doc/$name/changelog"

# Dependencies from the libraries the two binaries link against.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"root/usr/lib/$name/$name" \
  -e"root/usr/lib/$name/veltrane-window.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# libcurl is opened at run time by the AI commands, so no binary names it.
depends="$depends, libcurl4 (>= 7.85)"
# The page's texts use emoji (the assistant's 🧠 and others); without a colour emoji font the
# web view draws them as empty boxes.
depends="$depends, fonts-noto-color-emoji"

installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: git
Section: editors
Priority: optional
Homepage: https://studio.veltrane.dev/
Description: code editor with Git, project search and an AI assistant
 Veltrane Studio is a desktop code editor. Open a project folder, browse and
 search its files, edit text files of up to 5 MB in a full code editor with
 tabs, run shell commands in the folder, and stage and commit with Git.
 .
 It has 50 built-in text tools, snippets, bookmarks and notes, and an
 assistant that explains code offline, through a local Ollama server or
 through Google Gemini.
EOF
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
