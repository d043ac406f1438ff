#!/bin/sh
# Directory names that keep their meaning: vdconfig is given the bank directory ESQ-Banks under
# the short name a listing shows for it and stores the full name; a sibling ESQ-Backup made
# afterwards does not take its place, and vdesq saves a bank into ESQ-Banks.
# Usage: names_test.sh VDCONFIG VDESQ. Exits 77 (skipped) without tmux.
set -u
vdconfig=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
vdesq=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
name=names
. "$(dirname "$0")/lib.sh"
mkdir -p "$work/c/ESQ-Banks"

# Drive C: is the work directory; both programs run in it.
start() {
  fresh_server
  rm -f "$work/rc"
  tm new-session -d -x 80 -y 25 -s e2e -c "$work/c" \
    "env TERM=tmux-256color COLORTERM= VDESQ='C:\\' VDESQ_MIDI=sim VDESQ_DRIVE_C='$work/c' sh -c '\"$1\"; echo \$? > $work/rc; sleep 60'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
}

start "$vdconfig"
wait_for "^Which do you wish to change (Q to quit)?" || fail "vdconfig's question"
tm send-keys -t e2e 3 Enter
wait_for "^Bank file subdirectory =" || fail "the bank directory prompt"
# ESQ-Banks as the file chooser lists it.
tm send-keys -t e2e -l 'C:\ESQ-~EVX'
tm send-keys -t e2e Enter
wait_for '^ 3\. Bank file subdirectory  = C:\\ESQ-Banks\\$' || fail "the full name on the list"
tm send-keys -t e2e BSpace 0 Enter
wait_for "Save changes \[Y/N\]?" || fail "the save question"
tm send-keys -t e2e y
wait_file "$work/rc" || fail "vdconfig did not end"
[ "$(sed -n 3p "$work/c/VDESQ.CNF" | tr -d '\r')" = 'C:\ESQ-Banks\' ] ||
  fail "VDESQ.CNF holds: $(sed -n 3p "$work/c/VDESQ.CNF")"

# A sibling that sorts first and shares the start of the name.
mkdir "$work/c/ESQ-Backup"
start "$vdesq"
wait_for " MIDI Channel:" || fail "vdesq's idle state"
keys b n Enter
wait_for "\[ A \]" || fail "bank A"
keys Escape
keys Escape
keys b
keys Right Right Right Right Right Right Right Right Right Right Right
wait_for "◄══MORE  Receive  Save  Transmit" || fail "bank menu page 2"
keys s
wait_for " Bank to save \[A\]:" || fail "the save prompt"
tm send-keys -t e2e -l MINE
tm send-keys -t e2e Enter
i=0
while [ $i -lt 100 ] && [ ! -f "$work/c/ESQ-Banks/MINE.ESQ" ]; do sleep 0.1; i=$((i + 1)); done
[ -f "$work/c/ESQ-Banks/MINE.ESQ" ] || fail "the bank was not saved in ESQ-Banks: $(ls -R "$work/c")"
[ -z "$(ls -A "$work/c/ESQ-Backup")" ] || fail "something went into ESQ-Backup"
keys Escape
keys Escape
keys q
wait_file "$work/rc" || fail "vdesq did not end"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
