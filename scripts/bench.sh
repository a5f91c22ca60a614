#!/usr/bin/env bash
# Sets up the machine, builds optimised and prints the benchmark figures, one per line.
# Usage: scripts/bench.sh [--photos N]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target glimmerfold_bench
build-release/bench/glimmerfold_bench "$@"
