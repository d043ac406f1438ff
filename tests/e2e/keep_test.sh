#!/bin/sh
# Nothing typed or changed is lost, in three parts that run side by side:
#   hangup  vdesq in tmux with a bank loaded and sorted but not saved, then its pane killed: the
#           bank is in a rescue file, byte for byte what a save would have written, and the
#           loaded file is untouched;
#   term    the same with SIGTERM beside an older rescue file: a second rescue never overwrites
#           the first, and the next start names the rescue files with the bank file of each;
#   int     Ctrl-C typed is a key, SIGINT from outside rescues the bank;
#   shell   vdesq leading its terminal's session with a bank unsaved and a program running in its
#           DOS shell: a hang-up, SIGTERM, SIGHUP, SIGINT or SIGQUIT rescues the bank at once and
#           ends the program in the shell too;
#   editor  the patch editor and the envelope editor with a value stepped: a hang-up, SIGTERM,
#           SIGINT or SIGQUIT keeps the patch as edited in the bank's rescue file, the loaded
#           file untouched;
#   keys    a burst of 36 keys at the Bank Save prompt and at a vdconfig prompt arrives whole,
#           and keys typed while the window is too small run nothing.
# Usage: keep_test.sh VDESQ VDCONFIG PART. Exits 77 (skipped) without tmux.
set -u
vdesq=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
vdconfig=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
part=$3
name=keep-$part
. "$(dirname "$0")/lib.sh"
mkdir -p "$work/run"

# A bank file whose patches are named P00040 ... P00001, so that sorting changes it.
{
  printf '\377'
  printf '%80s' 'A BANK TO SORT'
  p=40
  while [ $p -ge 1 ]; do
    printf 'P%05d' $p
    head -c 96 /dev/zero
    p=$((p - 1))
  done
} > "$work/run/HITS.ESQ"
cp "$work/run/HITS.ESQ" "$work/original"

# vdesq in $work/run; its process id in $work/pid (the shell becomes the program).
start() {
  fresh_server
  rm -f "$work/rc" "$work/pid"
  tm new-session -d -x 80 -y 25 -s e2e -c "$work/run" \
    "env TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim COMSPEC=/bin/sh PS1='inshell\$ ' sh -c 'echo \$\$ > $work/pid; exec \"$1\" $2'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
}

# Bank A loaded from HITS.ESQ and sorted A to Z: changed, not saved.
load_and_sort() {
  start "$vdesq" /L:HITS
  # Rescue files made by the runs before are named at every start.
  wait_for "Hit any key to continue\| MIDI Channel:" || fail "vdesq started"
  if grep -q "Unsaved banks were rescued" "$work/screen"; then keys Enter; fi
  wait_for " MIDI Channel:" || fail "vdesq's idle state"
  keys b
  keys o
  wait_for "Ascending  Descending" || fail "the sort menu"
  keys a
  keys Escape
  keys Escape
  wait_for "Hit \[ENTER\] for menu" || fail "back in the idle state after sorting"
}

# Waits (up to 10 s) for the program to be gone (a process that has ended but is not yet
# reaped by whoever holds it counts as gone).
running() {
  state=$(ps -o stat= -p "$(cat "$work/pid")" 2>/dev/null) && [ "${state#Z}" = "$state" ]
}
wait_gone() {
  i=0
  while [ $i -lt 200 ] && running; do sleep 0.05; i=$((i + 1)); done
  ! running
}

# What a save of the sorted bank writes, for comparison.
comparison_save() {
load_and_sort
keys b
keys Right Right Right Right Right Right Right Right Right Right Right
wait_for "◄══MORE  Receive  Save  Transmit" || fail "bank menu page 2"
keys s
wait_for " Bank to save \[A\]:" || fail "the save prompt"
tm send-keys -t e2e -l SORTED
keys Enter
i=0
while [ $i -lt 100 ] && [ ! -s "$work/run/SORTED.ESQ" ]; do sleep 0.1; i=$((i + 1)); done
mv "$work/run/SORTED.ESQ" "$work/sorted" || fail "the comparison save"
keys Escape
keys Escape
keys q
wait_gone || fail "vdesq did not end after the comparison save"
}

if [ "$part" = hangup ]; then
# A hang-up: the pane is killed.
comparison_save
load_and_sort
tm kill-server
wait_gone || fail "vdesq did not end after the hang-up"
cmp -s "$work/sorted" "$work/run/RESCUE_A.ESQ" || fail "RESCUE_A.ESQ is not the bank as it stood"
cmp -s "$work/original" "$work/run/HITS.ESQ" || fail "the loaded file changed"

[ "$(ls -A "$work/run" | tr '\n' ' ')" = "HITS.ESQ RESCUE_A.ESQ " ] || fail "other files: $(ls -A "$work/run")"

elif [ "$part" = shell ]; then
# The DOS shell runs a program that ignores the terminal; vdesq leads the session, as a tmux
# window's command does. Each way of being stopped rescues the bank within a few seconds, and
# the program in the shell is hung up too.
for how in hangup TERM HUP INT QUIT; do
  rm -f "$work/run/RESCUE_A.ESQ" "$work/sleeper"
  load_and_sort
  keys d
  wait_for "inshell\\$" || fail "$how: the shell's prompt"
  keys -l "sh -c 'echo \$\$ > $work/sleeper; exec sleep 1000'"
  keys Enter
  wait_file "$work/sleeper" || fail "$how: the program in the shell did not start"
  if [ $how = hangup ]; then
    # Ctrl-C typed ends the program in the shell, not vdesq.
    keys C-c
    i=0
    while [ $i -lt 100 ] && kill -0 "$(cat "$work/sleeper")" 2>/dev/null; do sleep 0.05; i=$((i + 1)); done
    kill -0 "$(cat "$work/sleeper")" 2>/dev/null && fail "Ctrl-C did not reach the program in the shell"
    running || fail "Ctrl-C in the shell ended vdesq"
    rm -f "$work/sleeper"
    keys -l "sh -c 'echo \$\$ > $work/sleeper; exec sleep 1000'"
    keys Enter
    wait_file "$work/sleeper" || fail "$how: the program in the shell did not start again"
    tm kill-server
  else
    kill -$how "$(cat "$work/pid")"
  fi
  wait_gone || { fail "$how: vdesq did not end while the shell's program ran"; kill -KILL "$(cat "$work/pid")"; }
  [ "$(wc -c < "$work/run/RESCUE_A.ESQ" 2>/dev/null)" = 4161 ] || fail "$how: no rescue file of a whole bank"
  i=0
  while [ $i -lt 100 ] && kill -0 "$(cat "$work/sleeper")" 2>/dev/null; do sleep 0.05; i=$((i + 1)); done
  kill -0 "$(cat "$work/sleeper")" 2>/dev/null && { fail "$how: the program in the shell was left running"; kill -KILL "$(cat "$work/sleeper")"; }
  tm kill-server >/dev/null 2>&1
done
cmp -s "$work/original" "$work/run/HITS.ESQ" || fail "the loaded file changed"

elif [ "$part" = editor ]; then
# In each editor, each way of being stopped: the rescue file holds the bank with patch 1 edited.
for editor in e g; do
  for how in hangup TERM INT QUIT; do
    rm -f "$work/run/RESCUE_A.ESQ"
    start "$vdesq" /L:HITS
    wait_for "Hit any key to continue\| MIDI Channel:" || fail "$editor $how: vdesq started"
    if grep -q "Unsaved banks were rescued" "$work/screen"; then keys Enter; fi
    wait_for " MIDI Channel:" || fail "$editor $how: the idle state"
    keys p $editor
    wait_for "Use the \[TAB\] and \[ARROW KEYS\]" || fail "$editor $how: the patch to edit"
    keys Enter
    if [ $editor = e ]; then wait_for "OSC 1" || fail "$editor $how: the patch editor"; else sleep 1; fi
    # A value outside the editor's ranges is reported first.
    if grep -q "Error in parameter" "$work/screen"; then keys Enter; fi
    keys + + +
    sleep 0.5
    if [ $how = hangup ]; then tm kill-server; else kill -$how "$(cat "$work/pid")"; fi
    wait_gone || { fail "$editor $how: vdesq did not end"; kill -KILL "$(cat "$work/pid")"; }
    [ "$(wc -c < "$work/run/RESCUE_A.ESQ" 2>/dev/null)" = 4161 ] || { fail "$editor $how: no rescue file"; continue; }
    # The bank as loaded but for patch 1 (bytes 82 to 183), which holds the edit.
    cmp -s "$work/original" "$work/run/RESCUE_A.ESQ" && fail "$editor $how: the rescue file holds the bank without the edit"
    differ=$(cmp -l "$work/original" "$work/run/RESCUE_A.ESQ" | awk '$1 < 82 || $1 > 183' | wc -l)
    [ "$differ" = 0 ] || fail "$editor $how: bytes outside patch 1 changed"
    tm kill-server >/dev/null 2>&1
  done
done
cmp -s "$work/original" "$work/run/HITS.ESQ" || fail "the loaded file changed"

elif [ "$part" = int ]; then
# Ctrl-C typed is a key like any other; SIGINT from outside rescues the bank as SIGTERM does.
load_and_sort
keys C-c
running || fail "Ctrl-C typed ended vdesq"
kill -INT "$(cat "$work/pid")"
wait_gone || fail "vdesq did not end after SIGINT"
[ "$(wc -c < "$work/run/RESCUE_A.ESQ" 2>/dev/null)" = 4161 ] || fail "no rescue file of a whole bank after SIGINT"
cmp -s "$work/original" "$work/run/RESCUE_A.ESQ" && fail "RESCUE_A.ESQ is the bank as loaded, not as sorted"
cmp -s "$work/original" "$work/run/HITS.ESQ" || fail "the loaded file changed after SIGINT"

elif [ "$part" = term ]; then
# SIGTERM: a second rescue, beside the first.
comparison_save
printf 'an older rescue' > "$work/run/RESCUE_A.ESQ"
cp "$work/run/RESCUE_A.ESQ" "$work/first"
load_and_sort
kill -TERM "$(cat "$work/pid")"
wait_gone || fail "vdesq did not end after SIGTERM"
cmp -s "$work/sorted" "$work/run/RESC01_A.ESQ" || fail "RESC01_A.ESQ is not the bank as it stood"
cmp -s "$work/first" "$work/run/RESCUE_A.ESQ" || fail "the first rescue file changed"
cmp -s "$work/original" "$work/run/HITS.ESQ" || fail "the loaded file changed after SIGTERM"
[ "$(ls -A "$work/run" | tr '\n' ' ')" = "HITS.ESQ RESC01_A.ESQ RESCUE_A.ESQ " ] ||
  fail "other files: $(ls -A "$work/run")"

# The next start names them.
start "$vdesq" ""
wait_for "Unsaved banks were rescued to RESC01_A.ESQ, RESCUE_A.ESQ\." || fail "the start-up notice"
# Under it, each file with its time and the bank file it came from (kept apart from its bytes).
grep -q "RESC01_A\.ESQ  .*[ap]m  bank A of .*HITS\.ESQ" "$work/screen" || fail "the origin of RESC01_A.ESQ: $(cat "$work/screen")"
grep -q "RESCUE_A\.ESQ  .*[ap]m  bank A, its file not recorded" "$work/screen" || fail "RESCUE_A.ESQ made by hand"
keys Enter
wait_for " MIDI Channel:" || fail "the idle state after the notice"
keys q
wait_gone || fail "vdesq did not end after the notice"

else
# A burst of 36 keys at the Bank Save prompt.
start "$vdesq" ""
wait_for " MIDI Channel:" || fail "the idle state"
keys b n Enter
wait_for "\[ A \]" || fail "bank A"
keys Escape
keys Escape
keys b
keys Right Right Right Right Right Right Right Right Right Right Right
keys s
wait_for " Bank to save \[A\]:" || fail "the save prompt for the burst"
tm send-keys -t e2e -l 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'
wait_for " Bank to save \[A\]: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" || fail "the burst at the save prompt"
keys Escape
keys Escape
keys Escape

# Shrunk to 70 x 20: the notice is up and keys run nothing (B N ENTER would make a bank, Q quit).
tm resize-window -t e2e -x 70 -y 20
wait_for "80" || fail "the too-small notice"
keys b n Enter
keys q
tm resize-window -t e2e -x 80 -y 25
wait_for " MIDI Channel:" || fail "the screen after the window grew"
grep -q "\[ B \]" "$work/screen" && fail "keys typed while the notice was up made a bank"
kill -0 "$(cat "$work/pid")" 2>/dev/null || fail "keys typed while the notice was up quit the program"
keys q
wait_gone || fail "vdesq did not end"

# vdconfig: the same burst as a directory.
fresh_server
rm -f "$work/rc"
mkdir "$work/c"
tm new-session -d -x 80 -y 25 -s e2e -c "$work/c" \
  "env TERM=tmux-256color COLORTERM= VDESQ_DRIVE_C='$work/c' sh -c '\"$vdconfig\"; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null
wait_for "^Which do you wish to change (Q to quit)?" || fail "vdconfig's question"
tm send-keys -t e2e 3 Enter
wait_for "^Bank file subdirectory =" || fail "the bank directory prompt"
tm send-keys -t e2e -l 'C:\ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567'
tm send-keys -t e2e Enter
wait_for '^ 3\. Bank file subdirectory  = C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567\\$' || fail "the burst in vdconfig"
tm send-keys -t e2e BSpace q Enter
wait_for "Save changes" || fail "vdconfig's save question"
tm send-keys -t e2e n
wait_file "$work/rc" || fail "vdconfig did not end"
fi

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
