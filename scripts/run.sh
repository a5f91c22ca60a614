#!/usr/bin/env bash
# Sets up the machine, builds both programs into the application bundle and starts the browser.
# The browser registers itself with the desktop and installs the agent, which then runs whenever
# the photo folder changes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERFOLD_SANITIZE=OFF >/dev/null
cmake --build build --target Glimmerfold Freshframes glimmerfold-launch-service glimmerfold-app-search
exec build/bundle/Glimmerfold.app/Contents/MacOS/Glimmerfold "$@"
