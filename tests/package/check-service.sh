#!/bin/sh
# Checks the Printer Application's systemd unit as unpacked from its package with
# systemd-analyze verify, which must find nothing to say: systemd would ignore a
# misspelt directive (a protection lost) with no more than a warning, and the
# program ExecStart names must be where the package puts it. Exits 77 (skipped)
# where systemd-analyze is missing.
# Usage: check-service.sh ROOT
set -eu
root=$1
unit=$root/lib/systemd/system/quorin-printer-app.service
command -v systemd-analyze >/dev/null || { echo "check-service: no systemd-analyze here"; exit 77; }
[ -f "$unit" ] || { echo "check-service: no $unit" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program is looked for in the unpacked package rather than on this machine.
sed "s|/usr/bin/quorin-printer-app |$root/usr/bin/quorin-printer-app |" "$unit" >"$work/quorin-printer-app.service"
if ! out=$(systemd-analyze verify --man=no "$work/quorin-printer-app.service" 2>&1) || [ -n "$out" ]; then
  echo "check-service: systemd-analyze verify on $unit:" >&2
  echo "$out" >&2
  exit 1
fi
