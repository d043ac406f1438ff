#!/bin/sh
# Runs vdconfig in tmux at 80 x 25 in a directory without VDESQ.CNF: changes the channel and
# the port, saves, and checks the file's bytes, the exit status, the terminal's modes and the
# final screen left on the terminal; then leaves the saved file unchanged with Q.
# Usage: vdconfig_test.sh PROGRAM. Exits 77 (skipped) without tmux.
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")  # it runs in a directory of its own
name=vdconfig
. "$(dirname "$0")/lib.sh"
mkdir "$work/c"

# Drive C: is the program's directory, so every default path reads C:\.
start() {
  fresh_server
  rm -f "$work/rc" "$work/before" "$work/after"
  tm new-session -d -x 80 -y 25 -s e2e -c "$work/c" \
    "env TERM=tmux-256color COLORTERM= VDESQ_DRIVE_C='$work/c' sh -c 'stty -g > $work/before; \"$program\"; echo \$? > $work/rc; stty -g > $work/after; sleep 60'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
}

wait_rc() { wait_file "$work/after"; }

# Types keys, then a backspace on the empty answer that follows: it changes nothing, and the
# screen it brings is the one the keys left.
step() {
  tm send-keys -t e2e "$@"
  tm send-keys -t e2e BSpace
}

start
wait_for "^Which do you wish to change (Q to quit)?" || fail "the question never appeared"
grep -q "^Voxdesk Configuration Program v1\.02a$" "$work/screen" || fail "title row"
grep -q '^ 2\. Voxdesk path            = C:\\$' "$work/screen" || fail "default path: $(sed -n 8p "$work/screen")"
grep -q "^(\*) Consult your VD and MIDI interface manuals$" "$work/screen" || fail "consult line"

step 6 Enter
wait_for "^MIDI Channel =$" || fail "channel prompt"
step 7 Enter
wait_for "^ 6\. Default MIDI Channel    = 7$" || fail "channel 7 on the list"
step 13 Enter 2A0 Enter
wait_for "^13\. (\*) I/O address         = 2A0$" || fail "port 2A0 on the list"
step 0 Enter
wait_for "^New configuration: Save changes \[Y/N\]?" || fail "save question"
tm send-keys -t e2e y

wait_rc || fail "the program did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"
cmp -s "$work/before" "$work/after" || fail "terminal modes not restored"
printf '1\r\nC:\\\r\nC:\\\r\nC:\\\r\nC:\\\r\n7\r\nSkipBackup\r\nBeep\r\nFastScreenWrites\r\nNoSnowProblem\r\n0\r\n2\r\n$2A0\r\n' \
  > "$work/expected"
cmp -s "$work/expected" "$work/c/VDESQ.CNF" || fail "the file written: $(od -c "$work/c/VDESQ.CNF" 2>&1 | head -5)"
# The last screen stays on the terminal's normal screen.
tm capture-pane -p -t e2e > "$work/screen"
grep -q "^New configuration: Save changes \[Y/N\]? Saved\.$" "$work/screen" || fail "the final screen was not left behind"
grep -q "^ 6\. Default MIDI Channel    = 7$" "$work/screen" || fail "the list was not left behind"

# A second run finds the file and leaves it alone.
start
wait_for "^13\. (\*) I/O address         = 2A0$" || fail "the saved port was not read back"
tm send-keys -t e2e q Enter
wait_rc || fail "the second run did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status of the second run"
cmp -s "$work/expected" "$work/c/VDESQ.CNF" || fail "the file changed without a save"
tm capture-pane -p -t e2e > "$work/screen"
grep -q "^Configuration not changed\.$" "$work/screen" || fail "no report of the unchanged file"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
