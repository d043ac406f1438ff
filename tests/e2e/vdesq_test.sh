#!/bin/sh
# Runs vdesq in tmux at 80 x 25: the idle screen, the menus walked with keys and with the mouse
# (SGR reports written to the pane), banks created and switched, quit, and the closing banner
# left on the normal screen. Usage: vdesq_test.sh PROGRAM. Exits 77 (skipped) without tmux.
set -u
program=$1
name=vdesq
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/run"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim sh -c '\"$program\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null

wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"
grep -q "abcdefghijklmnopqrstuvwxyz" "$work/screen" || fail "bank letters in the idle state"
grep -q "Hit \[ENTER\] for menu, \[?\] for help" "$work/screen" || fail "the hint on row 2"

# Keys: Bank, New, the first free letter.
keys b
wait_for "Copy  Destroy  Edit  Files  Jump  Kill  Load  New  Order  Print  MORE══►" || fail "bank menu page 1"
keys Right Right Right Right Right Right Right Right Right Right Right
wait_for "◄══MORE  Receive  Save  Transmit" || fail "bank menu page 2"
keys Home n
wait_for "\[Bank\]\[New\] Choose bank to create" || fail "the free letters"
keys Enter
wait_for "\[ A \]" || fail "bank A's window"
grep -q "\[ No filename \]" "$work/screen" || fail "the file-name row of a new bank"
keys Escape Escape
wait_for "Abcdefghijklmnopqrstuvwxyz  *A  1" || fail "bank A active on the status line"

# The mouse: a move one column right is the Right arrow (patch 1 to 21).
mouse 35 40 12 M
mouse 35 41 12 M
wait_for "A 21$" || fail "mouse motion moved the patch cursor"
# ENTER opens the main menu; the left button chooses Bank; New; the right button leaves menus.
keys Enter
wait_for "Bank  DOS  Files  Help  Info  Macro  Options  Patch  Sequence  Quit" || fail "main menu"
mouse 0 41 12 M
mouse 0 41 12 m
wait_for "Copy  Destroy" || fail "left button chose Bank"
keys n Enter
wait_for "\[ B \]" || fail "bank B's window"
mouse 2 41 12 M
mouse 2 41 12 m
wait_for "Bank  DOS  Files" || fail "right button left the bank menu"
mouse 2 41 12 M
mouse 2 41 12 m
wait_for "ABcdefghijklmnopqrstuvwxyz  *B  1" || fail "back in the idle state with B active"

# TAB and Shift-TAB move between the banks.
keys Tab
wait_for "A 21$" || fail "TAB made A active"
keys BTab
wait_for "B  1$" || fail "Shift-TAB made B active"

# Ctrl-\ (Ctrl-ESC) leaves every menu at once.
keys o c
wait_for "Color  FullColor  Monochrome  OneColor" || fail "Options Color menu"
keys 'C-\'
wait_for " MIDI Channel:" || fail "Ctrl-\\ back to the idle state"

keys q
i=0
while [ $i -lt 100 ] && [ ! -s "$work/rc" ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"
tm capture-pane -p -t e2e > "$work/screen"
grep -q "^Voxdesk: ESQ v1.02a$" "$work/screen" || fail "the closing banner was not left behind"
grep -q "MIDI Channel" "$work/screen" && fail "the program's screen stayed on the normal screen"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
