#!/bin/sh
# Builds the web version with Debian's emscripten into the folder given (by
# default build-web/): index.html, game.js, game.wasm and game.data.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$src/build-web}
# Emscripten's optimiser needs acorn, which Debian keeps in its own module folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j8 --target game
