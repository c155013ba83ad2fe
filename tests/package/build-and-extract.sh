#!/bin/sh
# Builds the Debian package into PACKAGE_DIR and unpacks it into ROOT, the files
# as dpkg installs them (owners included when run as root).
# Usage: build-and-extract.sh SOURCE_DIR PACKAGE_DIR ROOT
set -eu
deb=$("$1/scripts/build-deb" "$2" | tail -n 1)
rm -rf "$3"
dpkg-deb -x "$deb" "$3"
