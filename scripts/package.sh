#!/usr/bin/env bash
# Sets up the machine, builds optimised and makes the two packages in build-release/packages:
# Glimmerfold-<version>.tar.gz (the bundle alone: unpack it and start it, and it offers to move
# itself into an Applications folder) and glimmerfold_<version>_<arch>.deb (machine-wide, under
# /opt, with its desktop entry and icons in /usr/share).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/opt -DGLIMMERFOLD_DESKTOP_DATA_DIR=/usr/share >/dev/null
cmake --build build-release --target Glimmerfold Freshframes glimmerfold-launch-service \
  glimmerfold-app-search
(cd build-release && cpack -B packages >/dev/null)
ls build-release/packages/*.tar.gz build-release/packages/*.deb
