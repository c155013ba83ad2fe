# Sourced by the printdialog test scripts. compare_output EXPECTED ACTUAL
# shows the difference and fails when the two differ; with
# PRINTDIALOG_UPDATE_EXPECTED=1 it rewrites EXPECTED instead (review the diff
# before committing it).
compare_output() {
  if diff -u "$1" "$2"; then
    return 0
  fi
  if [ "${PRINTDIALOG_UPDATE_EXPECTED:-}" = 1 ]; then
    cp "$2" "$1"
    echo "rewrote $1"
  fi
  return 1
}
