#!/bin/sh
# An upgrade from the first package (0.1.0-1) to this build's, with apt, as an
# administrator meets it: the cups package's trigger must give the queue made from
# CUPS's driver list the new PPD, its saved default must survive, and a PDF that
# 0.1.0's PPD refused must print with that default. The Printer Application's
# service must be restarted after its upgrade, never stopped before, and its
# state left as it was.
#
# It runs on a copy-on-write view of this machine's root (overlayfs over /, the
# writes in a tmpfs), in a chroot with a cupsd of its own on the copy's
# /run/cups/cups.sock, so the real dpkg, apt, cups maintainer scripts and cupsd
# take part and nothing of this machine changes. The earlier packages are this
# build's repacked as 0.1.0-1, the driver's with 0.1.0's PPD (which gave jobfilter
# only PostScript) and without the ppd-updater file; the Printer Application, new
# in 0.2.0, stands in for an installed earlier one. systemd does not run in the
# chroot: systemctl and deb-systemd-invoke there write down what they are asked.
# Exits 77 (skipped) when not root or where overlayfs cannot be mounted.
# Usage: check-upgrade.sh DRIVER_DEB APP_DEB VERSION
set -eu
driver_deb=$1 app_deb=$2 version=$3
[ "$(id -u)" -eq 0 ] || { echo "check-upgrade: needs root (mounts, chroot, dpkg)"; exit 77; }

w=$(mktemp -d /var/tmp/qx-upgrade.XXXXXX)
r=$w/root
cupsd_pid=
cleanup() {
  [ -z "$cupsd_pid" ] || kill "$cupsd_pid" 2>/dev/null || true
  # Whatever else was started inside the copy (filters, helpers), by process id.
  for sig in TERM KILL; do
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$r" ] && kill -"$sig" "${p#/proc/}" 2>/dev/null
    done
    sleep 1
  done
  umount -R "$r" 2>/dev/null || umount -R -l "$r" 2>/dev/null || true
  umount "$w" 2>/dev/null || umount -l "$w" 2>/dev/null || true
  # Only an empty folder is removed: never anything through a mount.
  rmdir "$w" 2>/dev/null || echo "check-upgrade: $w left in place" >&2
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
mount -t tmpfs -o mode=0755 qx-upgrade "$w"
mkdir "$w/upper" "$w/work" "$r" "$w/pkg"
mount -t overlay overlay -o "lowerdir=/,upperdir=$w/upper,workdir=$w/work" "$r" ||
  { echo "check-upgrade: overlayfs cannot be mounted here"; exit 77; }
for m in proc sys dev dev/pts; do mount --bind "/$m" "$r/$m"; done
for m in run tmp; do mount -t tmpfs -o mode=1777 "qx-upgrade-$m" "$r/$m"; done
chmod 0755 "$r/run"
in_root() { chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
fail() { echo "check-upgrade: $*" >&2; exit 1; }

# The copy starts without this driver, queues or a record of past PPD updates.
in_root dpkg --purge quorin-printer-app printer-driver-quorin >/dev/null 2>&1 || true
rm -rf "$r/etc/cups/ppd" "$r/etc/cups/printers.conf" "$r/etc/cups/classes.conf" \
  "$r/etc/cups/subscriptions.conf" "$r/var/cache/cups" "$r/var/spool/cups" "$r/var/lib/quorin-printer-app"
mkdir -p "$r/run/cups" "$r/etc/cups/ppd" "$r/var/cache/cups" "$r/var/spool/cups/tmp" "$r/var/spool/qx-out"
chown root:lp "$r/etc/cups/ppd" "$r/var/cache/cups" "$r/var/spool/cups" "$r/var/spool/cups/tmp"
chmod 0750 "$r/var/cache/cups"
chmod 0710 "$r/var/spool/cups"
chmod 1770 "$r/var/spool/cups/tmp"
# Nothing is started by invoke-rc.d, and man-db does not rebuild its index (time only).
printf '#!/bin/sh\nexit 101\n' >"$r/usr/sbin/policy-rc.d"
chmod 0755 "$r/usr/sbin/policy-rc.d"
rm -f "$r/var/lib/man-db/auto-update"
mkdir -p "$r/run/systemd/system"
for tool in systemctl deb-systemd-invoke; do
  rm -f "$r/usr/bin/$tool"
  printf '#!/bin/sh\necho "%s $*" >>/var/log/qx-systemd.log\n' "$tool" >"$r/usr/bin/$tool"
  chmod 0755 "$r/usr/bin/$tool"
done

# The scheduler listens on the copy's socket only; file: devices take the output.
sed -e '/^Listen .*:/d' -e '/^Port /d' -e 's/^Browsing .*/Browsing No/' -e 's/^LogLevel .*/LogLevel debug/' \
  /etc/cups/cupsd.conf >"$r/etc/cups/cupsd.conf"
grep -v '^FileDevice' /etc/cups/cups-files.conf >"$r/etc/cups/cups-files.conf"
echo "FileDevice Yes" >>"$r/etc/cups/cups-files.conf"
chroot "$r" /usr/sbin/cupsd -f &
cupsd_pid=$!
tries=0
until in_root lpstat -r 2>/dev/null | grep -q 'is running'; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || fail "the copy's cupsd does not answer"
  sleep 0.2
done

# The earlier packages.
old_ppd_line='*cupsFilter2: "application/postscript application/vnd.cups-postscript 0 jobfilter"'
repack() { # DEB FOLDER: unpacks DEB into FOLDER, to be changed and packed with pack
  dpkg-deb -R "$1" "$2"
  sed -i -e "s/^Version: .*/Version: 0.1.0-1/" -e "s/(= $version-1)/(= 0.1.0-1)/" "$2/DEBIAN/control"
}
pack() { # FOLDER DEB
  (cd "$1" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Znone -b "$1" "$2" >/dev/null
}
repack "$driver_deb" "$w/pkg/driver"
ppd=$w/pkg/driver/usr/share/ppd/quorin/quorin-color.ppd
sed -i "s|^\*cupsFilter2: .*|$old_ppd_line|" "$ppd"
grep -qxF "$old_ppd_line" "$ppd" || fail "could not give the earlier package 0.1.0's PPD"
rm -rf "$w/pkg/driver/usr/share/cups/ppd-updaters"
rmdir "$w/pkg/driver/usr/share/cups" 2>/dev/null || true
pack "$w/pkg/driver" "$r/tmp/printer-driver-quorin_0.1.0-1.deb"
repack "$app_deb" "$w/pkg/app"
pack "$w/pkg/app" "$r/tmp/quorin-printer-app_0.1.0-1.deb"
cp "$driver_deb" "$app_deb" "$r/tmp/"
chmod 0644 "$r"/tmp/*.deb

in_root dpkg -i /tmp/printer-driver-quorin_0.1.0-1.deb /tmp/quorin-printer-app_0.1.0-1.deb >"$w/install.log" 2>&1 ||
  { cat "$w/install.log" >&2; fail "the earlier packages do not install"; }

# A queue from the driver list with Office Color as its default, as 0.1.0 made it:
# it refuses PDF.
driver=$(in_root lpinfo -m | awk '/Quorin CX-4500 PS, jobfilter$/ { print $1; exit }')
[ "$driver" = lsb/usr/quorin/quorin-color.ppd ] || fail "lpinfo -m lists the driver as '$driver'"
in_root lpadmin -p Office -E -v file:///var/spool/qx-out/Office.prn -m "$driver" -o QXControl=Office ||
  fail "lpadmin -m $driver fails"
queue_ppd=$r/etc/cups/ppd/Office.ppd
grep -qxF "$old_ppd_line" "$queue_ppd" || fail "the queue did not get 0.1.0's PPD"
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (Upgrade) show showpage\n' >"$r/tmp/doc.ps"
in_root gs -q -dSAFER -sDEVICE=pdfwrite -o /tmp/doc.pdf /tmp/doc.ps || fail "Ghostscript makes no PDF"
if in_root lp -d Office /tmp/doc.pdf >"$w/lp.log" 2>&1 || ! grep -q 'Unsupported document-format' "$w/lp.log"; then
  fail "0.1.0's queue did not refuse the PDF as it did: $(cat "$w/lp.log")"
fi
mkdir -p "$r/var/lib/quorin-printer-app/printers"
echo "kept" >"$r/var/lib/quorin-printer-app/printers/state"
state_before=$(cd "$r/var/lib/quorin-printer-app" && find . -printf '%p %m %s\n' | sort && cat printers/state)
: >"$r/var/log/qx-systemd.log"

# The upgrade.
if ! in_root apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$driver_deb")" "/tmp/$(basename "$app_deb")" >"$w/upgrade.log" 2>&1; then
  cat "$w/upgrade.log" >&2
  fail "apt-get install of the new packages fails"
fi
installed=$(in_root dpkg-query -W -f '${Version}' printer-driver-quorin)
[ "$installed" = "$version-1" ] || fail "printer-driver-quorin $installed is installed, not $version-1"
dpkg --compare-versions "$installed" gt 0.1.0-1 || fail "$installed is not newer than 0.1.0-1"

status=0
problem() { echo "check-upgrade: $*" >&2; status=1; }
new_ppd_line=$(grep '^\*cupsFilter2:' "$r/usr/share/ppd/quorin/quorin-color.ppd")
grep -qxF "$new_ppd_line" "$queue_ppd" || {
  problem "the queue kept its PPD (cupsFilter2: $(grep '^\*cupsFilter2:' "$queue_ppd")); apt said:"
  cat "$w/upgrade.log" >&2
}
grep -qx '\*DefaultQXControl: Office' "$queue_ppd" ||
  problem "the saved default is lost: $(grep '^\*DefaultQXControl' "$queue_ppd")"

# A PDF prints with the saved default.
if in_root lp -d Office /tmp/doc.pdf >"$w/lp.log" 2>&1; then
  tries=0
  while [ -n "$(in_root lpstat -o Office)" ] && [ $tries -lt 300 ]; do
    tries=$((tries + 1))
    sleep 0.2
  done
  out=$r/var/spool/qx-out/Office.prn
  if ! grep -q '/QX@_ColorMode /Office put' "$out" 2>/dev/null || ! grep -q '@PJL' "$out"; then
    problem "the PDF did not print in Office Color; the jobs: $(in_root lpstat -W all -l -o Office 2>&1)"
    tail -n 30 "$r/var/log/cups/error_log" >&2
  fi
else
  problem "the upgraded queue refuses the PDF: $(cat "$w/lp.log")"
fi

# The service: restarted after the upgrade, never stopped for it; its state as it was.
calls=$(cat "$r/var/log/qx-systemd.log")
printf '%s\n' "$calls" | grep -q "deb-systemd-invoke restart quorin-printer-app.service" ||
  problem "the upgrade did not restart the service; systemd was asked: $calls"
if printf '%s\n' "$calls" | grep -q "stop.*quorin-printer-app"; then
  problem "the upgrade stopped the service; systemd was asked: $calls"
fi
state_after=$(cd "$r/var/lib/quorin-printer-app" && find . -printf '%p %m %s\n' | sort && cat printers/state)
[ "$state_after" = "$state_before" ] || problem "the Printer Application's state changed: $state_after"
exit $status
