#!/bin/sh
# Builds quorin-printer-app, jobfilter and the benchmark without sanitizers (Release, own
# build folder) and times them from a client against a private cupsd queue with the same
# PPD and jobfilter: a 20-page PDF one job at a time, then jobs per minute from many
# clients at once (see printerapp_bench.cpp). Optional arguments: the runs of the 20-page
# PDF (7), the jobs each client sends (5) and the clients (20). Needs root.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build-release.sh" quorin-printer-app jobfilter printerapp_bench)
exec "$build/bench/printerapp_bench" "$@"
