#!/bin/sh
# Builds colorpanel-web without sanitizers (Release, own build folder) and
# prints how long its users wait, from a client with a kept-alive connection
# and from a click in headless Chromium, beside the server's own times (see
# web_bench.py). Optional arguments: the number of events, of page loads and
# of clicks.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build-release.sh" colorpanel-web colorpanel)
exec /usr/bin/python3 "$root/bench/web_bench.py" "$build/web/colorpanel-web" \
  "$build/panel/colorpanel.plugin" "$root/examples/quorin-color.ppd" "$@"
