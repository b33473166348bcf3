#!/bin/sh
# The world step's figures of this tree and of an older commit, in one run:
# builds bench/engine_figures.cpp against both (the older tree in a scratch
# folder, from git archive) and runs the two one after the other, twice, so
# that a busy machine shows in both. Needs a display for the game loop part
# (run under xvfb-run). Usage: sh bench/compare_engines.sh [commit] (default
# a28d5d1, the engine before the index was a layer).
set -e
base=${1:-a28d5d1}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/compare_engines_XXXXXX)
trap 'rm -rf "$work"' EXIT
git -C "$here" archive "$base" | tar -x -C "$work"
cp "$here/bench/engine_figures.cpp" "$work/bench/"
grep -q engine_figures "$work/bench/CMakeLists.txt" || cat >> "$work/bench/CMakeLists.txt" <<'CMAKE'
add_executable(engine_figures engine_figures.cpp)
target_link_libraries(engine_figures PRIVATE gamelogic levelchecklib levelgenlib)
CMAKE
for tree in "$work" "$here"; do
  cmake -S "$tree" -B "$tree/build-figures" -DCMAKE_BUILD_TYPE=Release -DGAME_TESTS=OFF > /dev/null
  cmake --build "$tree/build-figures" -j8 --target engine_figures > /dev/null
done
for round in 1 2; do
  echo "== $base (round $round)"
  (cd "$work" && ./build-figures/bench/engine_figures)
  echo "== this tree, $(git -C "$here" rev-parse --short HEAD) (round $round)"
  (cd "$here" && ./build-figures/bench/engine_figures)
done
rm -rf "$here/build-figures"
