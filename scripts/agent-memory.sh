#!/usr/bin/env bash
# Builds optimised and prints the agent's figures while its notification stands with 10,000
# photos indexed: resident memory (VmRSS, VmHWM from /proc), processor ticks while nothing
# changes, and whether it holds the database open. Usage: scripts/agent-memory.sh [--photos N]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target glimmerfold_agent_bench Freshframes
tests/with-private-home.sh dbus-run-session --config-file="$PWD/tests/session-bus.conf" -- \
  "$PWD/build-release/bench/glimmerfold_agent_bench" "$@"
