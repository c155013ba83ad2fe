#!/bin/sh
# Installs the build into a staging folder and runs the installed
# colorpanel-web without --plugin: it must find the installed colour panel
# and the platform libraries beside it, serve its page and end on SIGTERM
# with the lp line.
#
#   installed.sh BUILD_DIR BINDIR EXAMPLES_DIR
set -eu
build=$1 bindir=$2 examples=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null

program=$stage$bindir/colorpanel-web
[ -x "$program" ] || { echo "installed.sh: no colorpanel-web in $bindir" >&2; exit 1; }
if ldd "$program" | grep -q "$build"; then
  echo "installed.sh: the installed colorpanel-web uses libraries of the build tree:" >&2
  ldd "$program" | grep "$build" >&2
  exit 1
fi
"$program" --ppd "$examples/quorin-color.ppd" -o QXControl=Office >"$stage/out" 2>&1 &
pid=$!
tries=0
until grep -q '^Open http://127.0.0.1:' "$stage/out"; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 $pid 2>/dev/null; then
    echo "installed.sh: no address from the installed colorpanel-web:" >&2
    cat "$stage/out" >&2
    kill $pid 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
kill -TERM $pid
status=0
wait $pid || status=$?
last=$(tail -n 1 "$stage/out")
case $status:$last in
  "0:lp -o QXControl=Office "*) ;;
  *) echo "installed.sh: status $status, output:" >&2; cat "$stage/out" >&2; exit 1 ;;
esac
