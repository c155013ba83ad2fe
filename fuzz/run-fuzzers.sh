#!/bin/sh
# Builds the libFuzzer harnesses with clang in build-fuzz and fuzzes each one for
# SECONDS (default 60) on a copy of its corpus; fails on any finding.
# Usage: fuzz/run-fuzzers.sh [SECONDS]
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers
ctest --test-dir "$build/fuzz" -L fuzz --no-tests=error --output-on-failure -j "$(nproc)"
