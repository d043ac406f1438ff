#!/bin/sh
# vdesq --backup and --restore against esqsim over its Unix socket, at MIDI's own pace and
# without a terminal: a backup of programs and sequences, checked, and its time; a second one
# beside it under new names; a restore of both files into a synthesizer that holds other
# programs and no sequences, checked by the restore and by a backup of it that is the first
# byte for byte; a synthesizer on a page that the key codes do not leave; none at all.
# Usage: backup_test.sh VDESQ ESQSIM.
set -u
vdesq=$1
esqsim=$2
. "$(dirname "$0")/socket_lib.sh"
mkdir -p "$work/run" "$work/first" "$work/second"
day=$(date +%Y-%m-%d)

# vdesq with the arguments given; its output in $out, $err, $status.
run() {
  (cd "$work/run" && VDESQ= VDESQ_MIDI="unix:$socket" "$vdesq" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

start_synth
began=$(date +%s%N)
run --backup "$work/first"
ended=$(date +%s%N)
[ $status -eq 0 ] || fail "the backup: exit status $status: $err"
[ "$out" = "$work/first/esq1-$day.esq  40 programs (BRASS1 ... WIND)
$work/first/esq1-$day.vqa  all sequences, 426 bytes of data as its size message announced" ] || fail "the backup's lines: $out"
echo "$err" | grep -q "^Receiving the ESQ-1's 40 programs... done$" || fail "the progress: $err"
echo "backup against esqsim: $(( (ended - began) / 1000000 )) ms"

# Names taken: new ones, and the first files as they were.
cp "$work/first/esq1-$day.esq" "$work/first/keep.esq"
run --backup "$work/first"
[ $status -eq 0 ] || fail "the second backup: exit status $status: $err"
echo "$out" | grep -q "^$work/first/esq1-${day}_01.esq  40 programs" || fail "the second backup's bank: $out"
echo "$out" | grep -q "^$work/first/esq1-${day}_01.vqa  all sequences" || fail "the second backup's sequences: $out"
cmp -s "$work/first/keep.esq" "$work/first/esq1-$day.esq" || fail "the first bank file changed"

# A synthesizer with other programs and an empty sequencer takes both files back.
cp "$work/first/esq1-$day.esq" "$work/other.esq"
printf 'ZZZZZZ' | dd of="$work/other.esq" bs=1 seek=81 conv=notrunc 2>/dev/null
start_synth --bank "$work/other.esq" --empty-sequencer
run --restore "$work/first/esq1-$day.esq"
[ $status -eq 0 ] || fail "the bank's restore: exit status $status: $err"
[ "$out" = "All 40 programs match." ] || fail "the bank's restore: $out"
run --restore "$work/first/esq1-$day.vqa"
[ $status -eq 0 ] || fail "the sequences' restore: exit status $status: $err"
[ "$out" = "The synthesizer accepted the sequences, and they read back the same." ] || fail "the sequences' restore: $out"
run --backup "$work/second"
[ $status -eq 0 ] || fail "the backup after the restore: exit status $status: $err"
cmp -s "$work/first/esq1-$day.esq" "$work/second/esq1-$day.esq" || fail "the programs restored differ"
cmp -s "$work/first/esq1-$day.vqa" "$work/second/esq1-$day.vqa" || fail "the sequences restored differ"

# A page that ignores the bank: the program the two banks differ in is said to differ, and
# the restore fails.
start_synth --page held
run --restore "$work/other.esq" --yes
[ $status -eq 1 ] || fail "a restore ignored: exit status $status"
[ "$out" = "Program 1 differs from what was sent." ] || fail "a restore ignored: $out"

# Nothing on the socket's far end: the probe's words, no file.
stop_synth
run --backup "$work/second"
[ $status -eq 1 ] || fail "no synthesizer: exit status $status"
echo "$err" | grep -q "^vdesq: unix:$socket  " || fail "no synthesizer: $err"
[ "$(ls "$work/second" | wc -l)" -eq 2 ] || fail "no synthesizer: files made: $(ls "$work/second")"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
