#!/bin/sh
# vdesq in tmux under faults from outside, in two parts that run side by side:
#   link   esqsim ended and started again between two receives, a wrong byte every 1000th,
#          VDESQ_MIDI naming a regular file, and /dev/zero standing as the help file;
#   abort  ESC early in a receive and another at once, against a synthesizer keeping MIDI's
#          pace, so that the second receive meets the tail of the first.
# Usage: faults_test.sh VDESQ ESQSIM PART. Exits 77 (skipped) without tmux.
set -u
program=$1
esqsim=$2
part=$3
name=faults-$part
. "$(dirname "$0")/lib.sh"
wait_tenths=150

mkdir -p "$work/run"
socket="$work/esq.sock"
start_synth() {
  "$esqsim" --listen "$socket" "$@" > "$work/esqsim.log" 2>&1 &
  synth=$!
  i=0
  while [ $i -lt 100 ] && [ ! -S "$socket" ]; do sleep 0.1; i=$((i + 1)); done
}
receive() {
  keys b r
  wait_for "\[Bank\]\[Receive\] Choose bank to receive to" || fail "the free letters"
  keys Enter
}

if [ "$part" = link ]; then
# --- the synthesizer ended between two receives, then started again (it sends as fast as the
# socket takes: the link is what is tried here, not its pace)
start_synth --no-pacing
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=unix:$socket sh -c '\"$program\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null
wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"
receive
wait_for "FATBAS" || fail "the first bank"
wait_for "Receive  Save  Transmit" || fail "back in the bank menu"
keys Escape
kill "$synth"; wait "$synth" 2>/dev/null
receive
wait_tenths=30
wait_for "Connection to the synthesizer lost." || fail "the lost connection was not reported at once"
wait_tenths=150
keys Enter
start_synth --no-pacing
keys Escape
receive
# The receive that lost the connection kept nothing and left no bank: B is free again.
wait_for "\[ B \]" || fail "bank B's window"
wait_for "FATBAS" || fail "the bank after the synthesizer came back"
wait_for "Receive  Save  Transmit" || fail "back in the bank menu after the third receive"
grep -q "MIDI Timeout\|lost" "$work/screen" && fail "the third receive reported a failure"
kill "$synth"; wait "$synth" 2>/dev/null

# A wrong byte every 1000th: four patches kept, the message names the fifth.
start_synth --garbage-every 1000 --no-pacing
keys Escape
receive
wait_for "MIDI data error in patch 5." || fail "the data error"
kill "$synth"; wait "$synth" 2>/dev/null

# --- VDESQ_MIDI naming a bank file: refused, the file untouched (a directory of its own: the
# unsaved banks above are rescued beside the first run)
fresh_server
mkdir -p "$work/port"
printf 'F0 bank' > "$work/port/MYBANK.SYX"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/port && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=MYBANK.SYX sh -c '\"$program\"; sleep 60'"
# One screen gives the failure and its reason; of two keys typed at once, the second reaches
# the idle screen (ENTER opens the main menu).
wait_for "MYBANK.SYX is a regular file, not a MIDI port. Hit any key to continue" || fail "the port's problem"
grep -q "^ Error initializing MIDI interface\. *$" "$work/screen" || fail "the failure message above its reason"
keys Enter Enter
wait_for "Bank  DOS  Files  Help  Info" || fail "the key after the failure's was taken by another screen"
[ "$(cat "$work/port/MYBANK.SYX")" = "F0 bank" ] || fail "the bank file was changed"

# --- /dev/zero as the help file in the program directory: start-up completes; the help file
# is taken from the next place it is looked for (beside the program), or is missing
fresh_server
mkdir -p "$work/prog" "$work/help"
ln -s /dev/zero "$work/prog/VDESQ.HLP"
prog=$(echo "$work/prog/" | tr / '\\' | sed 's/^/C:/')
run=$(echo "$work/help/" | tr / '\\' | sed 's/^/C:/')
printf '1\r\n%s\r\n%s\r\n%s\r\n%s\r\n1\r\nSkipBackup\r\nQuiet\r\nBIOSScreenWrites\r\nNoSnowProblem\r\n0\r\n2\r\n$330\r\n' \
  "$prog" "$run" "$run" "$run" > "$work/help/VDESQ.CNF"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/help && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim sh -c '\"$program\"; sleep 60'"
wait_for " MIDI Channel:  1" || fail "start-up with /dev/zero as the help file"
keys ?
wait_for "Choose command you need help with\|Help file is missing." || fail "help after the endless help file"

else
# --- ESC early in a receive, and another at once: the second takes its own answer, not the
# tail of the first, which the synthesizer is still sending at MIDI's pace.
start_synth
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=unix:$socket sh -c '\"$program\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null
wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"
receive
sleep 0.5
keys Escape
wait_for "Receive aborted." || fail "the abort"
keys Enter Escape
receive
wait_for "\[ A \]" || fail "bank A's window"
wait_for "Receive  Save  Transmit" || fail "back in the bank menu after the receive after the abort"
grep -q "MIDI Timeout\|MIDI data error\|aborted" "$work/screen" && fail "the receive after the abort failed"
grep -q "FATBAS" "$work/screen" || fail "bank A holds the programs"
kill "$synth"; wait "$synth" 2>/dev/null
fi

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
