#!/bin/sh
# Installs the build into a staging folder and runs the installed
# printdialog without --plugin: it must find the installed colour panel
# beside it, and the platform libraries, without the build tree.
#
#   installed.sh BUILD_DIR BINDIR EXAMPLES_DIR
set -eu
build=$1 bindir=$2 examples=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null

program=$stage$bindir/printdialog
[ -x "$program" ] || { echo "installed.sh: no printdialog in $bindir" >&2; exit 1; }
if ldd "$program" | grep -q "$build"; then
  echo "installed.sh: the installed printdialog uses libraries of the build tree:" >&2
  ldd "$program" | grep "$build" >&2
  exit 1
fi
out=$(printf 'cell colorModeMatrix Office Color\n' |
      LANG=C "$program" --ppd "$examples/quorin-color.ppd" 2>&1)
expected='> cell colorModeMatrix Office Color
  marked QXControl: Auto -> Office'
case $out in
  "$expected"*"-o QXControl=Office "*) ;;
  *) echo "installed.sh: the installed printdialog printed:" >&2; echo "$out" >&2; exit 1 ;;
esac
