#!/bin/sh
# Builds jobfilter and the benchmark without sanitizers (Release, own build folder) and
# prints throughput, memory and start-up figures. An argument sets the large job's size
# in MiB (default 1024).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build-release.sh" jobfilter jobfilter_bench ppd_open_baseline)
exec "$build/bench/jobfilter_bench" "$build/filter/jobfilter" "$build/bench/ppd_open_baseline" \
  "$root/examples/quorin-color.ppd" "$@"
