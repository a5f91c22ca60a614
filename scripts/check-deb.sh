#!/usr/bin/env bash
# Installs the .deb that scripts/package.sh made with dpkg, starts the installed browser in an X
# server and a session bus of its own (with a scratch home) and checks that it shows a window,
# then removes the package and checks that nothing of it is left. Needs root; changes /opt and
# /usr/share for the time it runs. Usage: scripts/check-deb.sh [path/to/glimmerfold.deb]
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls build-release/packages/glimmerfold_*.deb 2>/dev/null | head -n1)}
[ -f "$deb" ] || { echo "check-deb: no package; run scripts/package.sh first" >&2; exit 1; }
if dpkg-query -W glimmerfold >/dev/null 2>&1; then
  echo "check-deb: glimmerfold is installed already; remove it first (dpkg -r glimmerfold)" >&2
  exit 1
fi

program=/opt/Glimmerfold.app/Contents/MacOS/Glimmerfold
entry=/usr/share/applications/me.tessaly.glimmerfold.desktop
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Missing dependencies come from the archive, as for any package a person installs.
dpkg -i "$deb" >/dev/null || apt-get install -f -y -qq >/dev/null
[ -x "$program" ] || { echo "check-deb: $program missing after install" >&2; exit 1; }
grep -q "^Exec=\"$program\" %u" "$entry" || { echo "check-deb: $entry does not start $program" >&2; exit 1; }
grep -q 'x-scheme-handler/glimmerfold' /usr/share/applications/mimeinfo.cache ||
  { echo "check-deb: the glimmerfold:// scheme is not registered" >&2; exit 1; }
[ -f /usr/share/icons/hicolor/scalable/apps/me.tessaly.glimmerfold.svg ] ||
  { echo "check-deb: icon missing" >&2; exit 1; }

# The installed browser starts and shows its window.
cat > "$scratch/start.sh" <<'INNER'
set -u
"$1" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 60); do
  if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
    kill "$pid"; wait "$pid" 2>/dev/null; exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "check-deb: the browser ended at its start" >&2; exit 1; }
  sleep 0.5
done
kill "$pid"; echo "check-deb: no window within 30 seconds" >&2; exit 1
INNER
env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" \
  dbus-run-session -- bash "$scratch/start.sh" "$program"

dpkg -r glimmerfold >/dev/null
for left in /opt/Glimmerfold.app "$entry" /usr/share/icons/hicolor/scalable/apps/me.tessaly.glimmerfold.svg; do
  [ ! -e "$left" ] || { echo "check-deb: $left left after dpkg -r" >&2; exit 1; }
done
echo "check-deb: $(basename "$deb") installs, starts and removes cleanly"
