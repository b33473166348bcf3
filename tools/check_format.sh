#!/bin/sh
# Fails when any tracked C++ file differs from the house format (.clang-format).
# Run from anywhere; `clang-format -i` on the files it names mends them.
set -e
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run --Werror
echo "format: every tracked C++ file follows .clang-format"
