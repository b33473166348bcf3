#!/bin/sh
# Builds the fuzz harnesses with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs each for $1 seconds
# (default 60), all at once: bitmap, wave, level, save, records (the record
# of finished levels and the settings), the solver on level files (solve),
# and the level
# harness a second time as level_large, on inputs up to 1 MB from seeds of
# the widest rows and a 256 by 256 level. No input may take 1 s or 256 MB (ASan keeps
# 32 MB of freed memory in quarantine, not its default 256, to fit that limit).
# Corpora grow in build-fuzz/corpus/<name>/ (seeded from data/ or
# tests/fuzz/seeds/); a crash, timeout or memory overrun is written to
# build-fuzz/artifacts/<name>/ and fails the run: copy it into
# tests/fuzz/regress/<name>/ once mended, and every ctest run replays it.
# Long runs, e.g. ten million inputs each:
#   FUZZ_RUNS=10000000 nice -n 10 sh tests/fuzz/run.sh 7200
# Logs: build-fuzz/fuzz_<name>.log. FUZZ_NAMES picks runs (default all
# seven), FUZZ_BUILD the build folder (default build-fuzz), FUZZ_FLAGS adds
# libFuzzer flags (e.g. "-fork=2 -ignore_timeouts=1" on a busy machine, where a
# stall can pass for a timeout: each one found is kept and replayed after).
set -e
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir="$(pwd)/${FUZZ_BUILD:-build-fuzz}"  # absolute: the harnesses work in a scratch folder
names=${FUZZ_NAMES:-bitmap wave level level_large save solve records}

# The harness a run uses: level_large is the level harness on larger inputs.
harness() {
  case $1 in
    level_large) echo level ;; *) echo "$1" ;;
  esac
}
# The dictionary a run uses: the solver reads level files.
dict() {
  case $1 in
    solve) echo level ;; *) harness "$1" ;;
  esac
}
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DGAME_FUZZ=ON -DGAME_SANITIZE=ON \
  -DGAME_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for name in $names; do
  cmake --build "$dir" -j"${FUZZ_BUILD_JOBS:-8}" --target "fuzz_$(harness $name)"
done

seed() {  # seed <name> <files...>
  name=$1
  shift
  mkdir -p "$dir/seeds/$name" "$dir/corpus/$name" "$dir/artifacts/$name"
  cp "$@" "$dir/seeds/$name/"
}
seed bitmap data/*.bmp
seed wave data/*.wav
seed level data/level_*.txt tests/fuzz/seeds/level/*
seed level_large data/level_*.txt tests/fuzz/seeds/level/*
seed save tests/fuzz/seeds/save/*
seed solve data/level_*.txt tests/solver/*.txt
seed records tests/fuzz/seeds/records/*

# Largest input per run: room for a small image or sound, a small level, a
# save and more; level_large up to 1 MB, past the 512 by 512 cells a level holds.
limit() {
  case $1 in
    bitmap) echo 32768 ;; wave) echo 16384 ;; level) echo 8192 ;; level_large) echo 1048576 ;;
    save) echo 64 ;; solve) echo 8192 ;; records) echo 4096 ;;
  esac
}

# The harnesses' scratch folders, removed at the end: a fork-mode worker that
# is stopped leaves its own behind.
scratch=$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )/gamefuzz_run_$$
mkdir -p "$scratch"
export FUZZ_SCRATCH="$scratch"

runs=""
[ -n "$FUZZ_RUNS" ] && runs="-runs=$FUZZ_RUNS"
pids=""
for name in $names; do
  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$dir/tests/fuzz/fuzz_$(harness $name)" "$dir/corpus/$name" "$dir/seeds/$name" \
    -dict="$(pwd)/tests/fuzz/$(dict $name).dict" -max_len="$(limit $name)" \
    -rss_limit_mb=256 -timeout=1 -max_total_time="$seconds" $runs -print_final_stats=1 $FUZZ_FLAGS \
    -artifact_prefix="$dir/artifacts/$name/" >"$dir/fuzz_$name.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
rm -rf "$scratch"
for name in $names; do
  echo "fuzz_$name: $(grep -E '^(#[0-9]+|stat::number_of_executed_units)' "$dir/fuzz_$name.log" | tail -1)"
  if ls "$dir/artifacts/$name/"* >/dev/null 2>&1; then
    echo "fuzz_$name found: $(ls "$dir/artifacts/$name/")"
    status=1
  fi
done
exit $status
