#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERFOLD_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir"
# Tests that talk to a session bus get one of their own from dbus-run-session.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j2
