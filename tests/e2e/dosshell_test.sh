#!/bin/sh
# Runs vdesq in tmux at 80 x 25 with COMSPEC=/bin/sh: makes a bank, opens the DOS shell, changes
# directory there, types exit, and checks that the bank window is back and that the Files
# prompt starts from the program's directory again. Usage: dosshell_test.sh PROGRAM.
# Exits 77 (skipped) without tmux.
set -u
program=$1
name=dosshell
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/run"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim COMSPEC=/bin/sh PS1='inshell\$ ' sh -c '\"$program\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null

wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"
keys b n Enter
wait_for "\[ A \]" || fail "bank A's window"
keys Escape Escape

keys d
wait_for "Type in EXIT to return to Voxdesk: ESQ" || fail "the shell's notice"
wait_for "inshell\\$" || fail "the shell's prompt"
keys -l "cd / && pwd > $work/inshell"
keys Enter
keys -l "exit"
keys Enter
wait_for "\[ A \]" || fail "bank A's window after the shell"
grep -q " MIDI Channel:  1" "$work/screen" || fail "the idle status lines after the shell"
grep -q "inshell" "$work/screen" && fail "the shell's text is still on the screen"
[ "$(cat "$work/inshell" 2>/dev/null)" = / ] || fail "the command typed in the shell did not run"

# The Files prompt starts from the current directory: the program's, not the shell's /.
keys f
wait_for " Directory: C:" || fail "the Files prompt"
grep -q ' Directory: C:.*\\RUN\\\*\.\*' "$work/screen" || fail "current directory not restored: $(grep Directory "$work/screen")"
keys Escape
keys Escape
keys q  # a new bank counts as saved: no question
wait_for "Voxdesk: ESQ v1.02a" || fail "the closing banner"
i=0
while [ $i -lt 100 ] && [ ! -s "$work/rc" ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"

[ $failures -eq 0 ] && echo "PASS" && exit 0
exit 1
