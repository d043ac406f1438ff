#!/bin/sh
# Runs vdesq in tmux at 80 x 25: records a macro that makes a bank, checks the macro file's
# bytes, plays the macro back (a second bank appears), and quits. The program runs in a
# directory below one with a dot in its name, as mktemp makes them.
# Usage: macro_test.sh PROGRAM. Exits 77 (skipped) without tmux.
set -u
program=$1
name=macro
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/run"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim sh -c '\"$program\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null

wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"

# Macro, Record, the name; then Bank, New, the first free letter, out of the menu; Ctrl-R ends.
keys m r
wait_for " Macro to record:" || fail "the name prompt of Record"
keys T E S T Enter
keys b n Enter
wait_for "\[ A \]" || fail "bank A made while recording"
keys Escape
keys C-r
sleep 0.3
printf 'bn\r\033' > "$work/expected"
cmp -s "$work/expected" "$work/run/TEST.VDM" || fail "the macro file: $(od -c "$work/run/TEST.VDM" 2>&1 | head -3)"

# Back to the idle state; Macro, Execute, the name: the keys play again and make bank B.
keys Escape
wait_for "Hit \[ENTER\] for menu" || fail "the idle state after recording"
keys m e
wait_for " Macro to execute:" || fail "the name prompt of Execute"
keys T E S T Enter
wait_for "\[ B \]" || fail "bank B made by the macro"
grep -q "\[ A \]" "$work/screen" || fail "bank A still there"

# Quit: new banks count as saved until they change, so nothing is asked.
keys Escape
wait_for "Hit \[ENTER\] for menu" || fail "the idle state after playback"
keys q
wait_file "$work/rc" || fail "the program did not end"
wait_for "^Voxdesk: ESQ v1.02a$" || fail "the closing banner"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
