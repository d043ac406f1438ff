#!/bin/sh
# The envelope editor in tmux, which shows no images: vdesq finds that out from tmux's answers
# and draws the picture as text. On the first patch of a real bank: the title, the help lines,
# ENV1 ... ENV4, every read-out label, "Patch: " and the name read as text from the pane, the
# selected read-out in its colour, the curves as braille cells; "+" changes a read-out; Q gives
# back the text screen cell for cell (colours too) and asks the save question as text.
# Usage: graphics_text_test.sh VDESQ VDXLAT REALDATA. Exits 77 (skipped) without tmux or the
# real dumps.
set -u
program=$1
vdxlat=$2
realdata=$3
name=graphics_text
[ -f "$realdata/panels_Esqhits2.syx" ] || { echo "no real dumps in $realdata: skipped"; exit 77; }
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/run"
cp "$realdata/panels_Esqhits2.syx" "$work/run/HITS.MDX"
(cd "$work/run" && "$vdxlat" HITS.MDX HITS.ESQ < /dev/null > /dev/null) || fail "the bank could not be converted"
tm new-session -d -x 80 -y 25 -s e2e \
  "cd $work/run && env -u VDESQ_GRAPHICS TERM=tmux-256color COLORTERM= VDESQ= VDESQ_MIDI=sim sh -c '\"$program\" /L:HITS; echo \$? > $work/rc; sleep 60'"
tm set-option -t e2e -g escape-time 10 >/dev/null

wait_for " MIDI Channel:  1" || fail "the idle status lines never appeared"
# The start-up queries leave tmux's pane title alone.
title=$(tm display -p -t e2e '#{pane_title}')
case "$title" in *Gi=*|*f=24*) fail "the pane title became: $title" ;; esac
keys p g
wait_for "Select patch to graph" || fail "the patch selector"
tm capture-pane -e -p -t e2e | sed -n '3,25p' > "$work/before"
keys Enter
wait_for "ENV4" || fail "the envelope editor"
sleep 0.3
tm capture-pane -p -t e2e > "$work/screen"
for text in "Voxdesk: ESQ Envelope Editor" "\[+\] and \[-\] change, \[Arrow Keys\] to change fields, \[0\] to zero, \[A\]udition," \
            "\[Home\] & \[End\] to scale, \[L\]isten, \[R\]andomize, \[T\]ransmit, \[Q\] to quit." \
            "ENV1" "ENV2" "ENV3" "ENV4" "► Patch: PIANO2 ◄" "L1=+63◄"; do
  grep -q -- "$text" "$work/screen" || fail "not on the screen: $text"
done
for label in L1 L2 L3 T1 T2 T3 T4; do
  [ "$(grep -o "$label=" "$work/screen" | wc -l)" -eq 4 ] || fail "$label= is not there four times"
done
# The curves: braille cells (U+2800 ... U+28FF, UTF-8 E2 A0 80 ... E2 A3 BF) on the rows of all
# four graphs.
braille=$(printf '\342[\240-\243]')
[ "$(LC_ALL=C grep -c "$braille" "$work/screen")" -ge 16 ] || fail "too few rows with braille dots"
# The selected read-out in the selected colour (light red), the others in yellow.
tm capture-pane -e -p -t e2e > "$work/colours"
grep -q "$(printf '\033')\[38;5;203mL1=+63◄" "$work/colours" || fail "L1 not in the selected colour"
grep -q "$(printf '\033')\[38;5;227mL2= +8" "$work/colours" || fail "L2 not in the read-out colour"

# Down to L2, "+": the read-out and the curve follow.
keys Down +
wait_for "L2= +9◄" || fail "L2 after +"

# A larger window, and the old size again: the picture stays readable.
tm resize-window -t e2e -x 100 -y 30
sleep 0.5
wait_for "ENV4" || fail "the picture after growing the window"
grep -q "L2= +9◄" "$work/screen" || fail "L2 after growing the window"
tm resize-window -t e2e -x 80 -y 25
# tmux resizes the pane (and signals the program) a moment later: wait for that, and for the
# program to draw again.
i=0
while [ $i -lt 50 ] && [ "$(tm display -p -t e2e '#{pane_width}x#{pane_height}')" != 80x25 ]; do sleep 0.1; i=$((i + 1)); done
sleep 0.5
wait_for "ENV1" || fail "the picture at 80 x 25 again"

keys q
wait_for "Save edited patch (envelopes)?" || fail "the save question"
tm capture-pane -e -p -t e2e | sed -n '3,25p' > "$work/after"
cmp -s "$work/before" "$work/after" || { fail "the text screen did not come back"; diff "$work/before" "$work/after" | cat -v | head -40; }
tm capture-pane -p -t e2e > "$work/screen"
LC_ALL=C grep -q "$braille" "$work/screen" && fail "braille left on the text screen"
keys n
wait_for "Graphically edit envelopes" || fail "back in the Patch menu"
keys 'C-\'
wait_for " MIDI Channel:" || fail "back in the idle state"
keys q
wait_file "$work/rc" || fail "vdesq did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
