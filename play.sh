#!/bin/sh
# Builds the game in build/ and starts it from the repository root.
set -e
cd "$(dirname "$0")"
sh tools/ensure_packages.sh build-essential cmake \
  "libsdl1.2-compat-dev|libsdl1.2-dev" libgl-dev libglu1-mesa-dev libgtest-dev libbenchmark-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target game
exec ./build/game "$@"
