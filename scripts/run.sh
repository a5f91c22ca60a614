#!/usr/bin/env bash
# Sets up the machine, builds the programs and starts them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERFOLD_SANITIZE=OFF >/dev/null
cmake --build build --target Glimmerfold Freshframes
exec build/bundle/Glimmerfold.app/Contents/Library/LaunchServices/Freshframes.app/Contents/MacOS/Freshframes "$@"
