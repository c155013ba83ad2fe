#!/bin/sh
# Checks the debian/changelog that scripts/build-deb makes from NEWS.md:
# dpkg-parsechangelog reads it, its newest entry is the project's version, each
# older entry's version is lower down to the first package's (0.1.0-1), and each
# line fits in 80 columns. A NEWS.md whose newest release is not the project's
# version, or whose older release has no date or no items, makes no changelog.
# Usage: check-changelog.sh SOURCE_DIR VERSION
set -eu
src=$1 version=$2
convert=$src/scripts/news-changelog
fail=0
problem() { echo "check-changelog: $*" >&2; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
maintainer="Maintainers <m@example.org>"
date="Sun, 13 Dec 2026 12:00:00 +0000"

if ! "$convert" "$src/NEWS.md" "$version" "$maintainer" "$date" >"$work/changelog"; then
  problem "NEWS.md gives no changelog for version $version"
  exit 1
fi
top=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$top" = "$version-1" ] || problem "the newest entry is $top, the project's version is $version"
dpkg-parsechangelog -l "$work/changelog" --all --format rfc822 | sed -n 's/^Version: //p' >"$work/versions"
[ "$(tail -n 1 "$work/versions")" = 0.1.0-1 ] || problem "the oldest entry is not the first package's, 0.1.0-1"
previous=
while read -r v; do
  [ -z "$previous" ] || dpkg --compare-versions "$v" lt "$previous" || problem "$v follows $previous but is not lower"
  previous=$v
done <"$work/versions"
awk 'length($0) > 80 { print "check-changelog: line " NR " is longer than 80 columns: " $0; bad = 1 } END { exit bad }' \
  "$work/changelog" >&2 || fail=1

# Each case: a name and NEWS.md's text, which must be refused.
refused() {
  printf '%s\n' "$2" >"$work/NEWS.md"
  if "$convert" "$work/NEWS.md" "$version" "$maintainer" "$date" >/dev/null 2>"$work/err"; then
    problem "$1: a changelog was made"
  elif ! grep -q 'NEWS.md' "$work/err"; then
    problem "$1: the refusal does not name the file: $(cat "$work/err")"
  fi
}
refused "no section for the version" "# News

## 0.0.1 (2026-01-01)

- Old."
refused "an older release without a date" "## $version (2026-12-13)

- New.

## 0.0.1

- Old."
refused "a release without items" "## $version (2026-12-13)

## 0.0.1 (2026-01-01)

- Old."
exit $fail
