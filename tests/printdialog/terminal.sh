#!/bin/sh
# A person at a terminal: printdialog runs in a tmux session of its own (a
# pseudo-terminal), the commands are typed one at a time, each after the
# prompt for it has appeared, and the whole screen history is compared with
# the expected transcript.
#
#   terminal.sh PRINTDIALOG BUNDLE EXAMPLE_PPD EXPECTED WORK_DIR SESSION
#
# SESSION is one of
#   typed        Tab completion and the commands, ended with Ctrl-D;
#   interrupted  Ctrl-C with a window open, halfway through a line;
#   piped        commands from a pipe that stays open (no prompt, no line
#                editing), then Ctrl-C with a window open.
# With PRINTDIALOG_UPDATE_EXPECTED=1 a differing transcript is rewritten.
set -u
program=$1 bundle=$2 example=$3 expected=$4 work=$5 session=$6

rm -rf "$work"
mkdir -p "$work" || exit 1
cp "$example" "$work/printer.ppd"
socket="printdialog-test-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null' EXIT

export TERM=xterm LANG=C
unset LANGUAGE LC_ALL LC_MESSAGES TMUX
input=
if [ "$session" = piped ]; then
  mkfifo "$work/commands" || exit 1
  input="< commands"
fi
tmux_ new-session -d -x 200 -y 50 \
  "cd '$work' && '$program' --ppd printer.ppd --plugin '$bundle' $input; echo \"exit status \$?\"; sleep 600" ||
  exit 1

screen() { tmux_ capture-pane -p -J -S - -E - | sed -e 's/[[:space:]]*$//' -e '/^$/d'; }
prompt='^(Color|Office Color Details|Graphic Pro Details|Advanced Settings)>'
prompts() { screen | grep -cE "$prompt"; }
ended() { screen | grep -q '^exit status'; }
# Waits until the command succeeds, or the program has ended.
wait_until() {
  tries=0
  until "$@" || ended; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ]; then
      echo "terminal.sh: waited 40 s for: $*; the screen:" >&2
      screen >&2
      exit 1
    fi
    sleep 0.1
  done
}
# More than `count` prompts, and the screen ends with an empty one (the
# program prompts only when it has finished the line before).
prompted() { [ "$(prompts)" -gt "$1" ] && screen | tail -n 1 | grep -qE "$prompt\$"; }
# Types text and keys as a person does: Tab where a name is completed (twice
# lists the candidates).
type_() {
  for part do
    case $part in
      Tab) tmux_ send-keys Tab ;;
      *) tmux_ send-keys -l "$part" ;;
    esac
  done
}
# Types one line, then Enter, and waits for the next prompt.
line() {
  type_ "$@"
  count=$(prompts)
  tmux_ send-keys Enter
  wait_until prompted "$count"
}

case $session in
  typed)
    wait_until prompted 0
    line help
    # Tab offers what takes input now: the hidden black toner saving check
    # box is not offered, nor are the disabled window buttons, so one name
    # is left.
    line "click ton" Tab
    line "cell colorMode" Tab "Gr" Tab Tab "p" Tab
    line "open " Tab
    line show
    line "click black" Tab
    # An item title with blanks, completed word by word.
    line "pick colorSep" Tab "Sep" Tab "C" Tab
    line ok
    # set: the option, with no blank after "=", then its choice.
    line "set QXCont" Tab "Of" Tab
    line summary
    # Ctrl-D ends the input as quit does.
    tmux_ send-keys C-d
    ;;
  interrupted)
    wait_until prompted 0
    line "click tonerSavingButton"
    line "open adv"
    line "click blackOverPrintButton"
    # Ctrl-C leaves as quit does: the window's run is aborted, and the lp
    # command has what was committed before.
    type_ "click alw"
    tmux_ send-keys C-c
    ;;
  piped)
    exec 3> "$work/commands"
    printf '%s\n' "click tonerSavingButton" "open advanced" "click blackOverPrintButton" >&3
    wait_until eval 'screen | grep -q "^> click blackOverPrintButton"'
    tmux_ send-keys C-c
    ;;
esac
wait_until ended
ended || exit 1

screen > "$work/actual.out"
. "$(dirname "$0")/compare-output.sh"
compare_output "$expected" "$work/actual.out"
