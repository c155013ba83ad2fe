#!/bin/sh
# Runs the built printdialog on one case and compares everything it printed
# (standard output and error in the order written, then its exit status)
# with tests/printdialog/expected/NAME.out.
#
#   run-case.sh PRINTDIALOG BUNDLE EXAMPLE_PPD SOURCE_DIR WORK_DIR NAME SED_EDIT [ARG...]
#
# The case runs in WORK_DIR, which holds printer.ppd (the example PPD edited
# by the sed program SED_EDIT; an empty program copies it) and NAME.script
# (from SOURCE_DIR/scripts, when there is one), so that the paths printdialog
# prints are the same on every machine. @BUNDLE@ in an ARG stands for BUNDLE.
# Standard input is empty: a case without --script reads no commands.
# With PRINTDIALOG_UPDATE_EXPECTED=1 a differing expected file is rewritten
# instead (see compare-output.sh).
set -u
program=$1 bundle=$2 example=$3 source=$4 work=$5 name=$6 edit=$7
shift 7

n=$#
for arg do
  [ "$arg" = @BUNDLE@ ] && arg=$bundle
  set -- "$@" "$arg"
done
shift "$n"

rm -rf "$work"
mkdir -p "$work" || exit 1
sed "$edit" "$example" > "$work/printer.ppd" || exit 1
[ -f "$source/scripts/$name.script" ] && cp "$source/scripts/$name.script" "$work/"

# The panel's language comes from the environment; the cases expect English
# unless they ask with --lang.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C

(cd "$work" && "$program" "$@" < /dev/null > actual.out 2>&1; echo "exit status $?" >> actual.out)

. "$source/compare-output.sh"
compare_output "$source/expected/$name.out" "$work/actual.out"
