#!/bin/sh
# Nothing of ours is left half-written when the terminal goes: vdesq receiving all sequences
# from esqsim, which stalls half-way, is hung up on (the pane killed) or sent SIGTERM while it
# waits for the rest: it ends within a second or two, without waiting out the receive's
# time-out, with what arrived in the file and no temporary file left; a macro being recorded
# leaves none either, and neither does a receive sent SIGTERM twice in a row, whichever of the
# two ends it.
# Usage: leftovers_test.sh VDESQ ESQSIM [PART]: PART is hangup, sigterm, macro or twice (each
# is run as a test of its own, side by side); without it, all of them. Exits 77 (skipped)
# without tmux.
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
esqsim=$2
part=${3:-all}
name=leftovers-$part
runs() { [ "$part" = all ] || [ "$part" = "$1" ]; }
. "$(dirname "$0")/lib.sh"
wait_tenths=150

mkdir -p "$work/run"
socket="$work/esq.sock"
# 200 bytes of the answer, then nothing for longer than the receive waits: the size message
# (10 bytes), the data message's frame (5) and 185 nybbles, so 92 whole bytes.
"$esqsim" --listen "$socket" --stall-after 200 --stall-ms 60000 > "$work/esqsim.log" 2>&1 &
synth=$!
i=0
while [ $i -lt 100 ] && [ ! -S "$socket" ]; do sleep 0.1; i=$((i + 1)); done

# vdesq in $work/run; its process id in $work/pid (the shell becomes the program).
start() {
  fresh_server
  rm -f "$work/pid"
  tm new-session -d -x 80 -y 25 -s e2e -c "$work/run" \
    "env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=unix:$socket sh -c 'echo \$\$ > $work/pid; exec \"$program\"'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
  wait_for " MIDI Channel:  1" || fail "vdesq started"
}
wait_gone() {
  i=0
  while [ $i -lt 100 ] && kill -0 "$(cat "$work/pid")" 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
  ! kill -0 "$(cat "$work/pid")" 2>/dev/null
}
temporaries() { find "$work/run" -name '.*' -type f | wc -l; }
# Files vdesq has open under $work/run that have no name there (the file system's unnamed files)
# and named temporaries: what it is writing.
being_written() {
  unnamed=$(ls -l "/proc/$(cat "$work/pid")/fd" 2>/dev/null | grep -c " $work/run/.* (deleted)\$")
  echo $((unnamed + $(temporaries)))
}
receive_all() {
  keys s r a
  wait_for " Sequence to receive:" || fail "the file name prompt"
  tm send-keys -t e2e -l "$1"
  keys Enter
}

# --- a hang-up, then SIGTERM, while the receive waits for what esqsim holds back
for how in hangup sigterm; do
  runs $how || continue
  rm -f "$work/run/SONGS.VQA"
  start
  receive_all SONGS
  wait_for "Size = " || fail "$how: the receive under way"
  sleep 0.3  # the 190 bytes after the size message take 61 ms on the cable
  [ "$(being_written)" = 1 ] || fail "$how: the file is not being written: $(ls -a "$work/run")"
  if [ $how = hangup ]; then tm kill-server; else kill -TERM "$(cat "$work/pid")"; fi
  wait_gone || fail "$how: vdesq did not end"
  size=$(wc -c < "$work/run/SONGS.VQA" 2>/dev/null || echo none)
  [ "$size" = 175 ] || fail "$how: SONGS.VQA holds $size bytes, not the 83 + 92 that arrived"
  [ "$(temporaries)" = 0 ] || fail "$how: temporaries left: $(ls -a "$work/run")"
done

# --- a macro being recorded when SIGTERM comes: it keeps the keys recorded so far, over the
# old one, and no temporary is left
if runs macro; then
printf 'old' > "$work/run/TEST.VDM"
start
keys m r
wait_for " Macro to record:" || fail "the name prompt of Record"
keys T E S T Enter
wait_for "TEST.VDM macro exists! Overwrite?" || fail "the overwrite question"
keys y
keys b n Enter
wait_for "\[ A \]" || fail "bank A made while recording"
kill -TERM "$(cat "$work/pid")"
wait_gone || fail "macro: vdesq did not end"
printf 'bn\r' > "$work/expected"
cmp -s "$work/expected" "$work/run/TEST.VDM" || fail "macro: the file: $(od -c "$work/run/TEST.VDM" 2>&1 | head -3)"
[ "$(temporaries)" = 0 ] || fail "macro: temporaries left: $(ls -a "$work/run")"
fi

# --- SIGTERM twice in a row during a receive: the second may end vdesq at once, before the
# first has kept what arrived; then there is no file, else the whole of it, never a part
if runs twice; then
start
receive_all PART
wait_for "Size = " || fail "twice: the receive under way"
sleep 0.3
pid=$(cat "$work/pid")
kill -TERM "$pid"; kill -TERM "$pid"
wait_gone || fail "twice: vdesq did not end"
size=$(wc -c < "$work/run/PART.VQA" 2>/dev/null || echo none)
[ "$size" = none ] || [ "$size" = 175 ] || fail "twice: PART.VQA holds $size bytes"
[ "$(temporaries)" = 0 ] || fail "twice: temporaries left: $(ls -a "$work/run")"
fi

kill "$synth" 2>/dev/null; wait "$synth" 2>/dev/null
[ $failures -eq 0 ] || exit 1
echo "leftovers ($part): ok"
