#!/bin/sh
# Builds the Debian packages into PACKAGE_DIR and unpacks them all into ROOT, the
# files as dpkg installs them (owners included when run as root).
# Usage: build-and-extract.sh SOURCE_DIR PACKAGE_DIR ROOT
set -eu
debs=$("$1/scripts/build-deb" "$2")
rm -rf "$3"
for deb in $debs; do
  dpkg-deb -x "$deb" "$3"
done
