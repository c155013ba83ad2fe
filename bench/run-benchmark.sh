#!/bin/sh
# Builds jobfilter and the benchmark without sanitizers (Release, own build folder) and
# prints throughput, memory and start-up figures. An argument sets the large job's size
# in MiB (default 1024).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/install-deps"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target jobfilter jobfilter_bench ppd_open_baseline >/dev/null
exec "$build/bench/jobfilter_bench" "$build/filter/jobfilter" "$build/bench/ppd_open_baseline" \
  "$root/examples/quorin-color.ppd" "$@"
