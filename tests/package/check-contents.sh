#!/bin/sh
# Checks a package against its expected list: its name, version, architecture and
# long description, what its Depends must hold, the members of its control archive
# (maintainer scripts), and exactly its files with their modes and owners; every
# folder root's and 0755.
# Usage: check-contents.sh DEB VERSION EXPECTED_FILES
# EXPECTED_FILES holds, besides comments and one "mode owner path" line per file:
#   package NAME        the package's name
#   depends TEXT        a text its Depends holds (one a line); Depends names nothing
#                       else of this source (qx..., quorin...)
#   control MEMBER...   its control archive's members besides control and md5sums
# @VERSION@ stands for the package version, @MULTIARCH@ for the platform's multiarch name.
set -eu
deb=$1 version=$2 expected=$3
fail=0
problem() { echo "check-contents: $*" >&2; fail=1; }

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -v -e '^#' -e '^$' "$expected" | sed -e "s/@MULTIARCH@/$multiarch/g" -e "s/@VERSION@/$version-1/g" >"$work/expected"
directive() { sed -n "s/^$1 *//p" "$work/expected"; }

field() { dpkg-deb -f "$deb" "$1"; }
package=$(directive package)
[ -n "$package" ] || problem "$expected names no package"
[ "$(field Package)" = "$package" ] || problem "Package is $(field Package), not $package"
[ "$(field Version)" = "$version-1" ] || problem "Version is $(field Version), the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || problem "Architecture is $(field Architecture)"
[ -n "$(field Description | sed -n 2p)" ] || problem "no long description"

# Depends, one relation a line; a wanted text matches the relations it begins.
depends=$(field Depends)
printf '%s\n' "$depends" | sed 's/, */\n/g' >"$work/depends"
cp "$work/depends" "$work/others"
directive depends >"$work/wanted"
while IFS= read -r wanted; do
  awk -v w="$wanted" 'index($0, w) == 1 { found = 1 } END { exit !found }' "$work/depends" ||
    problem "Depends lacks $wanted: $depends"
  awk -v w="$wanted" 'index($0, w) != 1' "$work/others" >"$work/others.new"
  mv "$work/others.new" "$work/others"
done <"$work/wanted"
# The private libraries come with the driver package; no other package has them.
if grep -q -e qx -e quorin "$work/others"; then
  problem "Depends names more of this source than expected: $depends"
fi

members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums | sed 's|^\./||' | sort | tr '\n' ' ')
wanted_members=$(directive control | tr ' ' '\n' | grep -v '^$' | sort | tr '\n' ' ' || true)
[ "$members" = "$wanted_members" ] || problem "control archive holds '$members' besides control and md5sums, expected '$wanted_members'"

# "-rwxr-xr-x root/root 92576 2026-12-12 23:16 ./usr/bin/x" -> "-rwxr-xr-x root/root /usr/bin/x"
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $1, $2, $6 }' >"$work/listing"

folders=$(grep '^d' "$work/listing" | grep -v '^drwxr-xr-x root/root ' || true)
[ -z "$folders" ] || problem "folders not root's with mode 0755: $folders"

grep -v '^d' "$work/listing" | sort >"$work/got"
grep -v -e '^package ' -e '^depends ' -e '^control' "$work/expected" | sort >"$work/want"
if ! diff -u "$work/want" "$work/got" >"$work/diff"; then
  problem "files differ from $expected (- expected, + in the package):"
  sed -n '3,$p' "$work/diff" >&2
fi
exit $fail
