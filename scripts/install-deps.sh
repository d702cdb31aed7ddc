#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the editor.
# Quick when everything is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev libcurl4-openssl-dev libicu-dev libpcre2-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  xvfb x11-utils x11-apps xdg-utils git ripgrep procps postgresql
  dpkg-dev librsvg2-bin desktop-file-utils appstream lintian dbus-daemon gsettings-desktop-schemas
  fonts-noto-color-emoji clangd python3-pylsp lldb-15 python3-debugpy openssh-server openssh-client
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
