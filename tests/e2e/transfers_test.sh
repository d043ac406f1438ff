#!/bin/sh
# vdesq in tmux at 80 x 25 with the virtual ESQ-1 as its synthesizer (VDESQ_MIDI=sim), in two
# parts that run side by side:
#   receive   a bank from the synthesizer into A; quitting asks about it, N quits without
#             saving, and the closing banner is left behind;
#   transmit  a bank loaded from a file sent to the synthesizer without a time-out, read back and
#             found equal;
#   hangup    the same bank sent to esqsim over its socket, which closes the connection after
#             3000 bytes: the transmit stops and says "Connection to the synthesizer lost.";
#   sequences Sequence Receive All "keep" over a good 509-byte keep.vqa from esqsim garbling
#             every 100th byte: keep.vqa stays as it was, the 42 data bytes that came clean go to
#             keep_01.vqa, and the messages say so; a transmit of keep_01.vqa asks first.
# Usage: transfers_test.sh PROGRAM PART [ESQSIM]. Exits 77 (skipped) without tmux.
set -u
program=$1
part=$2
esqsim=${3:-}
name=transfers-$part
. "$(dirname "$0")/lib.sh"
wait_tenths=150

mkdir -p "$work/run"
args=
midi=sim
if [ "$part" = hangup ] || [ "$part" = sequences ]; then
  if [ "$part" = hangup ]; then faults="--hang-up-after 3000"; else faults="--garbage-every 100"; fi
  # shellcheck disable=SC2086
  "$esqsim" --listen "$work/esq.sock" $faults --log - > "$work/esqsim.log" 2>&1 &
  synth=$!
  trap 'kill $synth 2>/dev/null; tm kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT INT TERM
  i=0
  while [ $i -lt 100 ] && [ ! -S "$work/esq.sock" ]; do sleep 0.1; i=$((i + 1)); done
  midi="unix:$work/esq.sock"
fi
if [ "$part" = sequences ]; then
  # A good all-sequences file of an ESQ-1: the kind, 80 header bytes, the count 120 and the
  # sequencer area and 120 bytes of data, 509 bytes.
  { printf '\374'; head -c 80 /dev/zero; printf 'x\000'; head -c 426 /dev/zero | tr '\000' '\021'; } > "$work/run/keep.vqa"
  cp "$work/run/keep.vqa" "$work/good"
elif [ "$part" != receive ]; then
  # A bank file of 40 programs named P00001 ... P00040.
  {
    printf '\377'
    printf '%80s' 'A BANK TO SEND'
    p=1
    while [ $p -le 40 ]; do
      printf 'P%05d' $p
      head -c 96 /dev/zero
      p=$((p + 1))
    done
  } > "$work/run/HITS.ESQ"
  args=/L:HITS
fi
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=$midi sh -c '\"$program\" $args; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null

wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared (MIDI did not open?)"

if [ "$part" = receive ]; then
  # Bank, Receive, the first free letter (A): the synthesizer's 40 programs arrive.
  keys b r
  wait_for "\[Bank\]\[Receive\] Choose bank to receive to" || fail "the free letters"
  keys Enter
  wait_for "\[ A \]" || fail "bank A's window"
  wait_for "BRASS1" || fail "the first program's name"
  wait_for "FATBAS" || fail "a program of the second column"
  wait_for "Receive  Save  Transmit" || fail "back in the bank menu after the receive"
  grep -q "MIDI Timeout\|Receive aborted" "$work/screen" && fail "the receive reported a failure"
  # Quit: the received bank is not saved; N quits without saving.
  keys Escape Escape
  wait_for "Abcdefghijklmnopqrstuvwxyz .* A  1$" || fail "bank A active on the status line"
  keys q
  wait_for "Not all banks saved!  Save?" || fail "the question about the unsaved bank"
  keys n
elif [ "$part" = sequences ]; then
  [ "$(wc -c < "$work/good")" = 509 ] || fail "the good file's size"
  keys s r a
  wait_for "Sequence to receive:" || fail "the file name prompt"
  keys -l keep
  keys Enter
  wait_for "KEEP.VQA sequence exists! Overwrite?" || fail "the overwrite question"
  keys y
  wait_for "MIDI data error." || fail "the receive's own report"
  keys Enter
  wait_for "The 42 data bytes that came clean are in KEEP_01.VQA, which is incomplete;" || fail "which file holds what"
  grep -q "KEEP.VQA is unchanged. Hit any key to continue" "$work/screen" || fail "that keep.vqa is unchanged"
  keys Enter
  cmp -s "$work/good" "$work/run/keep.vqa" || fail "keep.vqa changed"
  [ "$(wc -c < "$work/run/keep_01.vqa" 2>/dev/null)" = 125 ] || fail "keep_01.vqa: $(ls -l "$work/run")"
  [ "$(ls -A "$work/run" | tr '\n' ' ')" = "keep.vqa keep_01.vqa " ] || fail "other files: $(ls -A "$work/run")"
  # Sequence Transmit of the file beside: its data and count disagree, so it asks; N sends nothing.
  wait_for "Receive  Transmit  Files" || fail "back in the sequence menu"
  keys t
  wait_for "Sequence to transmit:" || fail "the transmit's file name prompt"
  keys -l keep_01.vqa
  keys Enter
  wait_for "KEEP_01.VQA: 42 data bytes, count says 426. Send anyway?" || fail "the question before the transmit"
  keys n
  wait_for "Receive  Transmit  Files" || fail "back in the sequence menu after No"
  grep -q "data message" "$work/esqsim.log" && fail "something was sent: $(cat "$work/esqsim.log")"
  keys Escape Escape
  wait_for "Hit \[ENTER\] for menu" || fail "the idle state"
  keys q
elif [ "$part" = hangup ]; then
  wait_for "P00040" || fail "the bank from the file"
  keys b t
  wait_for "Connection to the synthesizer lost." || fail "the transmit did not say the connection was lost"
  grep -q "hung up on client 1 after 3000 bytes" "$work/esqsim.log" || fail "esqsim's log: $(cat "$work/esqsim.log")"
  keys Enter
  keys Escape Escape
  wait_for "Abcdefghijklmnopqrstuvwxyz .* A  1$" || fail "bank A active on the status line"
  keys q
else
  wait_for "P00040" || fail "the bank from the file"
  # Transmit the active bank: its 8166 bytes take 2.6 s on the wire; then it is read back.
  keys b t
  wait_for "Transmitting bank \[A\]" || fail "the transmit's message"
  wait_for "Bank \[A\] sent: 40 programs. Read them back to check?" || fail "the end of the transmit"
  keys y
  wait_for "All 40 programs match." || fail "the check after the transmit"
  grep -q "Receive  Save  Transmit" "$work/screen" || fail "back in the bank menu after the transmit"
  grep -q "MIDI Timeout" "$work/screen" && fail "the transmit reported a time-out"
  keys Escape Escape
  wait_for "Abcdefghijklmnopqrstuvwxyz .* A  1$" || fail "bank A active on the status line"
  keys q
fi
i=0
while [ $i -lt 100 ] && [ ! -s "$work/rc" ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"
tm capture-pane -p -t e2e > "$work/screen"
grep -q "^Voxdesk: ESQ v1.02a$" "$work/screen" || fail "the closing banner was not left behind"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
