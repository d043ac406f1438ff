#!/bin/sh
# Runs the frame demo in tmux at 80 x 25 and checks what the terminal shows: characters and
# colours of the frame, keys as the program receives them, the too-small notice, the final
# screen left behind, and the terminal's modes given back after a normal end and after SIGTERM.
# Usage: terminal_test.sh PROGRAM. Exits 77 (skipped) without tmux.
set -u
program=$1
name=terminal
. "$(dirname "$0")/lib.sh"

start() {
  fresh_server
  rm -f "$work/rc" "$work/before" "$work/after"
  tm new-session -d -x 80 -y 25 -s e2e \
    "env TERM=tmux-256color COLORTERM= sh -c 'stty -g > $work/before; \"$program\"; echo \$? > $work/rc; stty -g > $work/after; sleep 60'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
}

wait_rc() { wait_file "$work/after"; }

start
wait_for "Voxdesk terminal test" || fail "the frame never appeared"

# Characters: the frame's corners and lines, and code page 437 letters.
sed -n 3p "$work/screen" | grep -q "^          ╔═*╗$" || fail "top of the frame: $(sed -n 3p "$work/screen")"
sed -n 13p "$work/screen" | grep -q "^          ╚═*╝$" || fail "foot of the frame"
sed -n 5p "$work/screen" | grep -q "║ Voxdesk terminal test é£▒  *║" || fail "title row: $(sed -n 5p "$work/screen")"
[ "$(sed -n 3p "$work/screen" | grep -o '═' | wc -l)" -eq 58 ] || fail "frame width"

# Colours: bright white on blue (256-colour entries 231 and 19), yellow title (227), the key
# bar black on grey (16 on 248).
tm capture-pane -e -p -t e2e > "$work/colours"
esc=$(printf '\033')
sed -n 5p "$work/colours" | grep -q "${esc}\[38;5;231m${esc}\[48;5;19m║ ${esc}\[38;5;227mVoxdesk" \
  || fail "title row colours: $(sed -n 5p "$work/colours" | cat -v)"
# (tmux leaves out the grey blank after Help where nothing but the erased row follows it)
sed -n 25p "$work/colours" | grep -Eq "${esc}\[38;5;16m${esc}\[48;5;248m F1 Help( |\$)" \
  || fail "key bar colours: $(sed -n 25p "$work/colours" | cat -v)"

# Keys through tmux to BIOS codes.
check_key() {
  tm send-keys -t e2e "$1"
  wait_for "key ch $2 scan $3 flags $4 " || fail "key $1"
}
check_key F1 0 59 0
check_key S-F5 0 88 2
check_key C-F2 0 95 4
check_key M-F10 0 113 8
check_key F12 0 134 0
check_key C-Left 0 115 4
check_key PPage 0 73 0
check_key BTab 0 15 2
check_key 'C-\' 27 0 4
check_key M-x 0 45 8
check_key C-a 1 0 4
check_key Escape 27 0 0

# A mouse click is not sent by send-keys; the resize notice is.
tm resize-window -t e2e -x 60 -y 20
wait_for "^this one is 60 x 20\.$" || fail "too-small notice"
tm resize-window -t e2e -x 80 -y 25
wait_for "Voxdesk terminal test" || fail "repaint after the resize"

tm send-keys -t e2e q
wait_rc || fail "the program did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"
cmp -s "$work/before" "$work/after" || fail "terminal modes not restored after the end"
tm capture-pane -p -t e2e > "$work/screen"
grep -q "^Frame test ended\.$" "$work/screen" || fail "the final screen was not left behind"
grep -q "╔" "$work/screen" && fail "the frame stayed on the normal screen"

# A fatal signal gives the terminal back too.
start
wait_for "Voxdesk terminal test" || fail "the frame never appeared (second run)"
shell=$(tm list-panes -t e2e -F '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -n 1)
[ -n "$pid" ] && kill -TERM "$pid"
wait_rc || fail "the program did not end on SIGTERM"
[ "$(cat "$work/rc" 2>/dev/null)" = 143 ] || fail "exit status on SIGTERM $(cat "$work/rc" 2>/dev/null)"
cmp -s "$work/before" "$work/after" || fail "terminal modes not restored after SIGTERM"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
