#!/bin/sh
# Installs the build into a staging folder, under a umask that would leave folders
# group-writable, and checks what cupsd demands of a filter and its folder, and that
# cupstestppd passes on the installed PPD with the installed filter.
# Usage: install-check.sh BUILD_DIR CUPS_SERVERBIN PPD_DIR
set -eu
build=$1 serverbin=$2 ppddir=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

(umask 002 && DESTDIR=$stage cmake --install "$build" >/dev/null)

fail() { echo "install-check: $*" >&2; exit 1; }
filter=$stage$serverbin/filter/jobfilter
[ -x "$filter" ] || fail "no jobfilter in $serverbin/filter"
[ "$(stat -c %a "$filter")" = 755 ] || fail "jobfilter has mode $(stat -c %a "$filter"), not 755"
folder_mode=$(stat -c %a "$stage$serverbin/filter")
[ $((0$folder_mode & 022)) -eq 0 ] || fail "filter folder has mode $folder_mode: group or others may write"
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %u "$filter")" -eq 0 ] || fail "jobfilter is not owned by root"
fi

ppd=$stage$ppddir/quorin-color.ppd
[ -f "$ppd" ] || fail "no example PPD in $ppddir"
cupstestppd -R "$stage" "$ppd" || fail "cupstestppd refuses the installed PPD"
