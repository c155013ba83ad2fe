#!/bin/sh
# Fuzzes one harness for a bounded time on a copy of its committed corpus, so the
# committed seeds never change; exits non-zero on any finding, whose input libFuzzer
# saves in WORKDIR as crash-*, leak-*, timeout-* or oom-*.
# Usage: fuzz-one.sh HARNESS CORPUS DICT SECONDS WORKDIR
set -eu
[ $# -eq 5 ] || { echo "usage: fuzz-one.sh HARNESS CORPUS DICT SECONDS WORKDIR" >&2; exit 2; }
harness=$1 corpus=$2 dict=$3 seconds=$4 work=$5
rm -rf "$work"
mkdir -p "$work/corpus"
cp "$corpus"/* "$work/corpus/"
cd "$work"
exec "$harness" -max_total_time="$seconds" -dict="$dict" -artifact_prefix="$work/" \
  -timeout=25 -print_final_stats=1 "$work/corpus"
