#!/usr/bin/env bash
# Shows Glimmerfold on a sample library, without touching your own files or settings: builds both
# programs, then starts them in a private home (a fresh, empty folder mounted over your home folder
# for these programs only, in a mount namespace of their own) with a session bus of their own. The
# photo folder there holds a few hundred generated photos filed by date, with EXIF dates, cameras
# and GPS positions; while the demo runs, a few more arrive from time to time and the agent indexes
# them, as it would when your phone syncs. Close the window to end the demo; nothing of it stays.
#
# Usage: scripts/demo.sh [PHOTOS]   (default 300)
set -euo pipefail

stage=${1:-}
if [ "$stage" = "--private-home" ]; then
  # Inside the namespace: an empty home over the real one (and over root's, which the user
  # database names for the mapped user), then a session bus of our own.
  demo=$2 home=$3 photos=$4
  mount -t tmpfs -o mode=0755 glimmerfold-demo "$home"
  [ "$home" = /root ] || mount -t tmpfs -o mode=0755 glimmerfold-demo /root 2>/dev/null || true
  export HOME=$home
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME DBUS_SESSION_BUS_ADDRESS
  cd "$home"
  exec dbus-run-session -- bash "$demo/demo.sh" --session "$demo" "$home" "$photos"
fi

if [ "$stage" = "--session" ]; then
  demo=$2 home=$3 photos=$4
  folder=$home/Pictures/Phone
  mkdir -p "$folder" "$home/.config"
  # The demo's browser looks at the sample folder from the start, and stays where the demo put it
  # instead of offering to move itself into an Applications folder.
  printf '[General]\nPhotoFolder=%s\nEULAAccepted=true\nmoveToApplicationsFolderAlertSuppress=true\n' "$folder" \
    >"$home/.config/me.tessaly.glimmerfold.conf"
  echo "demo: writing $photos sample photos into $folder"
  "$demo/glimmerfold-demo-photos" "$folder" "$photos"

  # No service manager runs in here: the demo starts the agent itself when photos arrive, as the
  # launch agent's folder watch would, and a stand-in keeps the browser's installation of the
  # launch agent away from your own service manager.
  mkdir -p "$demo/bin"
  printf '#!/bin/sh\nexit 0\n' >"$demo/bin/systemctl"
  chmod +x "$demo/bin/systemctl"
  export PATH=$demo/bin:$PATH
  agent=$demo/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app/Contents/MacOS/Freshframes

  "$demo/Glimmerfold.app/Contents/MacOS/Glimmerfold" &
  browser=$!
  next=$((photos + 1))
  (
    sleep 20
    for round in 1 2 3 4 5 6; do
      kill -0 "$browser" 2>/dev/null || exit 0
      count=$((round % 3 + 1))
      if [ "$count" -eq 1 ]; then echo "demo: a new photo arrives"; else echo "demo: $count new photos arrive"; fi
      "$demo/glimmerfold-demo-photos" "$folder" "$count" "$next"
      next=$((next + count))
      "$agent" 2>/dev/null &
      sleep 15
    done
  ) &
  arrivals=$!
  wait "$browser" || true
  kill "$arrivals" 2>/dev/null || true
  wait 2>/dev/null || true
  exit 0
fi

cd "$(dirname "$0")/.."
photos=${1:-300}
case $photos in
  '' | *[!0-9]*) echo "usage: scripts/demo.sh [PHOTOS]" >&2; exit 2 ;;
esac
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "demo: this system does not allow a private mount namespace (unshare --user), which the" >&2
  echo "demo needs to keep away from your own files. Use scripts/run.sh to try Glimmerfold on" >&2
  echo "your own photo folder instead." >&2
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERFOLD_SANITIZE=OFF >/dev/null
cmake --build build --target Glimmerfold Freshframes glimmerfold-launch-service \
  glimmerfold-app-search glimmerfold-demo-photos

demo=$(mktemp -d /tmp/glimmerfold-demo.XXXXXX)
trap 'rm -rf "$demo"' EXIT
cp -a build/bundle/Glimmerfold.app "$demo/"
cp build/bench/glimmerfold-demo-photos "$demo/"
cp scripts/demo.sh "$demo/demo.sh"
# The display's key is usually in the home folder, which the private home hides.
xauthority=${XAUTHORITY:-$HOME/.Xauthority}
if [ -r "$xauthority" ]; then
  cp "$xauthority" "$demo/Xauthority"
  export XAUTHORITY=$demo/Xauthority
fi
home=$(getent passwd "$(logname 2>/dev/null || id -un)" | cut -d: -f6)
unshare --user --map-root-user --mount bash "$demo/demo.sh" --private-home "$demo" "$home" "$photos"
