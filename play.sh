#!/bin/sh
# Builds the game in build/ and starts it from the repository root;
# "./play.sh web" builds the web version and serves it on 127.0.0.1 instead.
set -e
cd "$(dirname "$0")"
if [ "$1" = web ]; then
  # The web version: built in build-web/ and served on this machine only.
  sh tools/ensure_packages.sh emscripten cmake brotli zopfli
  sh web/build.sh build-web
  exec python3 web/serve.py build-web
fi
sh tools/ensure_packages.sh build-essential cmake \
  "libsdl1.2-compat-dev|libsdl1.2-dev" libgl-dev libglu1-mesa-dev libgtest-dev libbenchmark-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target game
exec ./build/game "$@"
