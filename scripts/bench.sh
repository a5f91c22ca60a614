#!/usr/bin/env bash
# Sets up the machine, builds optimised and prints the benchmark figures, one per line: the photo
# library and the widget feed, then the image grid.
# Usage: scripts/bench.sh [--photos N[,M...]]   (library sizes; default 10000,100000)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target glimmerfold_bench glimmerfold_grid_bench
build-release/bench/glimmerfold_bench "$@"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build-release/bench/glimmerfold_grid_bench
