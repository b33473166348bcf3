#!/bin/sh
# Builds everything in build/ (or the folder in $BUILD_DIR, with the extra
# CMake options in $CMAKE_ARGS) and runs every test. Without a display the
# windowed tests run under Xvfb.
set -e
cd "$(dirname "$0")"
sh tools/ensure_packages.sh build-essential cmake \
  "libsdl1.2-compat-dev|libsdl1.2-dev" libgl-dev libglu1-mesa-dev libgtest-dev libbenchmark-dev \
  xvfb xauth xdotool libstb-dev libx11-dev libpng-dev
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" $CMAKE_ARGS >/dev/null
cmake --build "$dir" -j"$(nproc)"
jobs=$(nproc)
if [ -n "$DISPLAY" ]; then
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
else
  xvfb-run -a -s '-screen 0 640x480x24 -noreset' ctest --test-dir "$dir" --output-on-failure -j"$jobs"
fi
