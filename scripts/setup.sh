#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Glimmerfold needs.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format ccache
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libsqlite3-dev libexiv2-dev libjpeg62-turbo-dev libglib2.0-dev
  # runtime services the programs and their tests talk to
  dbus dbus-x11 xvfb xauth desktop-file-utils systemd
  # sharing by e-mail, the file types and icons of the open-with and sharing menus
  xdg-utils shared-mime-info adwaita-icon-theme
  # image fixtures, screenshots
  imagemagick sqlite3
  # keys for the move offer's alert in the end-to-end test
  xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
