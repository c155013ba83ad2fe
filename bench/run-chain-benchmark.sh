#!/bin/sh
# Builds jobfilter and the chain benchmark without sanitizers (Release, own build folder)
# and times a 50-page PDF and a large PostScript job from lp to completed through a
# private cupsd with CUPS's own stages in front of jobfilter. An argument sets the large
# job's size in MiB (default 1024). Needs root.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build-release.sh" jobfilter chain_bench measure_filter)
exec "$build/bench/chain_bench" "$build/bench/measure_filter" "$build/filter/jobfilter" \
  "$root/examples/quorin-color.ppd" "$@"
