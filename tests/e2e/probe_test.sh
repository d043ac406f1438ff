#!/bin/sh
# vdesq --probe against esqsim over its Unix socket, without a terminal: the line for the
# synthesizer as it is set up, the advice, the channel search on standard error and the exit
# status; in parts that run side by side: a synthesizer that answers (PART answers), one that
# answers nothing, which takes every wait to its end (PART silent), and one whose answers arrive
# damaged, a byte in seven wrong (PART garbled) or one in nine missing (PART dropped). Answers
# that begin late are found on the synthesizer's own channel (PART answers).
# Usage: probe_test.sh VDESQ ESQSIM PART.
set -u
vdesq=$1
esqsim=$2
part=$3
. "$(dirname "$0")/socket_lib.sh"
mkdir -p "$work/run"

# esqsim with the options given, then vdesq --probe; its output in $out, $err, $status.
probe() {
  start_synth "$@"
  (cd "$work/run" && VDESQ= VDESQ_MIDI="unix:$socket" "$vdesq" --probe </dev/null >"$work/out" 2>"$work/err")
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

if [ "$part" = answers ]; then
probe
[ $status -eq 0 ] || fail "a synthesizer that answers: exit status $status"
[ "$(head -n 1 "$work/out")" = "unix:$socket  ESQ-1, software 3.50, MIDI channel 1, SysEx on: programs can be received" ] ||
  fail "the line for the ESQ-1: $out"
[ -z "$err" ] || fail "standard error without a channel search: $err"

probe --model sq80 --channel 5
[ $status -eq 0 ] || fail "an SQ-80 on channel 5: exit status $status"
echo "$out" | grep -q "^unix:$socket  SQ-80, software 1.80, MIDI channel 5, SysEx on" || fail "the SQ-80's line: $out"
echo "$out" | grep -q "^  Set /.*/VDESQ.CNF to MIDI channel 5: vdconfig in its folder, item 6" || fail "the channel to set: $out"
echo "$out" | grep -q "^  Set /.*/VDESQ.CNF to the Ensoniq SQ-80: vdconfig in its folder, item 11" || fail "the model to set: $out"

# The version's order in the inquiry answer: the units' (minor first) and the manual's.
probe --model sq80 --inquiry-major-first
echo "$out" | grep -q "^unix:$socket  SQ-80, software 1.80, MIDI channel 1, SysEx on" || fail "the manual's order: $out"

probe --sysex-off
[ $status -eq 1 ] || fail "SysEx off: exit status $status"
echo "$out" | grep -q "MIDI channel 1, no answer to a program request: set SysEx on (ENABLE=KEYS+CT+PC+SS+SX on its MIDI page)$" ||
  fail "the SysEx advice: $out"

probe --software 2.2 --channel 4
[ $status -eq 0 ] || fail "software 2.2 on channel 4: exit status $status"
echo "$out" | grep -q "ESQ-1, software before 3.0 (no answer to the device inquiry), MIDI channel 4, SysEx on" ||
  fail "the old ESQ-1's line: $out"
echo "$err" | grep -q "asking for a program on channel 1 2 3 4 found$" || fail "the channel search: $err"

# Answers that begin late are found on the synthesizer's own channel, never the next one asked.
probe --software 2.2 --late 1000
[ $status -eq 0 ] || fail "a late old ESQ-1: exit status $status"
echo "$out" | grep -q "ESQ-1, software before 3.0 (no answer to the device inquiry), MIDI channel 1, SysEx on" ||
  fail "the late old ESQ-1's line: $out"
probe --late 500
[ $status -eq 0 ] || fail "a late ESQ-1: exit status $status"
[ "$(head -n 1 "$work/out")" = "unix:$socket  ESQ-1, software 3.50, MIDI channel 1, SysEx on: programs can be received" ] ||
  fail "the late ESQ-1's line: $out"

elif [ "$part" = garbled ] || [ "$part" = dropped ]; then
if [ "$part" = garbled ]; then probe --garbage-every 7; else probe --drop-every 9; fi
[ $status -eq 1 ] || fail "$part: exit status $status"
echo "$out" | grep -q "^unix:$socket  answers come back damaged: the synthesizer hears the computer" ||
  fail "$part: the damaged answers' line: $out"
else
probe --silent
[ $status -eq 1 ] || fail "nothing answering: exit status $status"
echo "$out" | grep -q "^unix:$socket  no answer: check the cables" || fail "the cables advice: $out"
# A synthesizer that closes the connection in the middle: the port failed, no cable advice.
probe --hang-up-after 10
[ $status -eq 1 ] || fail "a connection closed while asked: exit status $status"
echo "$out" | grep -q "^unix:$socket  the port failed while it was asked" || fail "the failed port: $out"
fi
stop_synth

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
