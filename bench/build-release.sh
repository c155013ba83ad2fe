#!/bin/sh
# Installs what is missing and builds TARGETS without sanitizers (Release) in the
# benchmarks' own build folder, build-bench, which it prints.
# Usage: bench/build-release.sh TARGET...
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/install-deps" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF -DQX_BUILD_TESTS=OFF \
  -DQX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
echo "$build"
