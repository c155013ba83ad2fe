#!/bin/sh
# Checks the package's control fields, that it has no maintainer scripts, and
# that it holds exactly the files of the expected list, with their modes and
# owners; every folder root's and 0755.
# Usage: check-contents.sh DEB VERSION EXPECTED_FILES
set -eu
deb=$1 version=$2 expected=$3
fail=0
problem() { echo "check-contents: $*" >&2; fail=1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = printer-driver-quorin ] || problem "Package is $(field Package)"
[ "$(field Version)" = "$version-1" ] || problem "Version is $(field Version), the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || problem "Architecture is $(field Architecture)"
depends=$(field Depends)
# The libraries linked, and the packages of CUPS's stages before jobfilter.
for library in libc6 libcups2 libicu libsodium libedit2 libstdc++6 \
               cups-core-drivers cups-filters-core-drivers cups-filters ghostscript; do
  case $depends in *"$library"*) ;; *) problem "Depends lacks $library: $depends" ;; esac
done
# The private libraries come with the package; no other package has them.
case $depends in *qx* | *quorin*) problem "Depends names a private library: $depends" ;; esac
[ -n "$(field Description | sed -n 2p)" ] || problem "no long description"

# No maintainer scripts: installing and removing never touch queues or users' files.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums || true)
[ -z "$scripts" ] || problem "control archive holds more than control and md5sums: $scripts"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# "-rwxr-xr-x root/root 92576 2026-12-12 23:16 ./usr/bin/x" -> "-rwxr-xr-x root/root /usr/bin/x"
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $1, $2, $6 }' >"$work/listing"

folders=$(grep '^d' "$work/listing" | grep -v '^drwxr-xr-x root/root ' || true)
[ -z "$folders" ] || problem "folders not root's with mode 0755: $folders"

grep -v '^d' "$work/listing" | sort >"$work/got"
grep -v -e '^#' -e '^$' "$expected" | sed "s/@MULTIARCH@/$multiarch/" | sort >"$work/want"
if ! diff -u "$work/want" "$work/got" >"$work/diff"; then
  problem "files differ from $expected (- expected, + in the package):"
  sed -n '3,$p' "$work/diff" >&2
fi
exit $fail
