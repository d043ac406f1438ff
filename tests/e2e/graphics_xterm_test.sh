#!/bin/sh
# The envelope editor in a real sixel terminal: xterm as a VT340 (device attributes with 4,
# 256 colour registers) under Xvfb, cells of 6 x 13 pixels. vdesq, on a patch of a real bank,
# must put the picture exactly over the 480 x 325 pixels of the 80 x 25 cells, with the curve
# colour at the corners P0 ... P5 of envelope 1 (scaled); "+" on L1 moves P1, and Q leaves the
# text screen with no picture behind. The window has a 26th row: xterm draws no sixel band
# that starts in the last row of a window that does not scroll.
# Usage: graphics_xterm_test.sh VDESQ VDXLAT ENVELOPE_POINTS REALDATA. Exits 77 (skipped)
# without xterm, Xvfb, xdotool, ImageMagick or the real dumps.
set -u
program=$1
vdxlat=$2
points=$3
realdata=$4
for tool in xterm Xvfb xdotool import convert; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
done
[ -f "$realdata/panels_Esqhits2.syx" ] || { echo "no real dumps in $realdata: skipped"; exit 77; }

work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/run"
cp "$realdata/panels_Esqhits2.syx" "$work/run/HITS.MDX"
(cd "$work/run" && "$vdxlat" HITS.MDX HITS.ESQ < /dev/null > /dev/null) || { echo "FAIL: conversion"; exit 1; }
set -- $("$points" "$work/run/HITS.ESQ")
[ $# -eq 15 ] || { echo "FAIL: no points of envelope 1"; exit 1; }
patch=$1
shift

# An X server of its own: it writes the display number it took.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids="$!"
i=0
while [ $i -lt 50 ] && [ ! -s "$work/display" ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start: skipped"; cat "$work/xvfb.log"; exit 77; }
DISPLAY=:$(cat "$work/display")
export DISPLAY

xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
  -fn '-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1' -geometry 80x26+0+0 \
  -e sh -c "cd $work/run && env -u VDESQ_GRAPHICS -u TMUX -u COLORTERM VDESQ= VDESQ_MIDI=sim \"$program\" /L:HITS; echo \$? > $work/rc" \
  > "$work/xterm.log" 2>&1 &
pids="$pids $!"
xdotool mousemove 200 200  # keys go to the window under the pointer
shot() { import -window root "$work/$1.png" 2>/dev/null; }
# The colour at screen pixel (x, y) of a screenshot as "r,g,b" (0-255).
colour() { convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1; }
# Waits (up to 15 s, or $4 tries of a quarter second) for screen pixel (x, y) to be near an
# "r,g,b" colour.
wait_colour() {
  i=0
  while [ $i -lt "${4:-60}" ]; do
    shot now
    [ "$(near "$(colour now "$1" "$2")" "$3")" = yes ] && return 0
    sleep 0.25
    i=$((i + 1))
  done
  return 1
}
near() {
  echo "$1 $2" | awk '{ split($1, a, ","); split($2, b, ","); d = 0
    for (i = 1; i <= 3; i++) { e = a[i] - b[i]; if (e < 0) e = -e; if (e > d) d = e }
    print (d <= 8 ? "yes" : "no") }'
}
key() { xdotool key "$@"; sleep 0.3; }

# The idle screen: the bank window's blue below the status lines.
# (X, the terminal and the program all starting on a busy machine may take a while.)
wait_colour 300 200 "0,0,238" 240 || fail "vdesq's screen never appeared"
key p g
i=1
while [ $i -lt "$patch" ]; do key Down; i=$((i + 1)); done
sleep 0.5
shot selector
key Return
# The picture: blue (the background colour, 0 0 67 % in sixels) over exactly the cells,
# 480 x 325 from the corner of the text area (the window's border and xterm's own inside it).
wait_colour 470 320 "0,0,171" || fail "no blue picture in the bottom right cell"
sleep 1
shot first
box=$(convert "$work/first.png" -fuzz 3% -fill black +opaque "rgb(0,0,171)" -trim -format '%wx%h%X%Y' info:)
[ "$box" = "480x325+3+3" ] || fail "the picture covers $box, not the cells (480x325+3+3)"
ox=3
oy=3
# A point of the 640 x 350 screen: the first screen pixel that shows it (nearest neighbour).
to_screen() { echo "$1 $2" | awk -v ox=$ox -v oy=$oy '{ x = int(($1 * 480 + 639) / 640); y = int(($2 * 325 + 349) / 350); print ox + x, oy + y }'; }
# True when a pixel within one of (x, y) has the curve colour (white).
white_near() {
  convert "$work/$1.png" -crop "3x3+$(($2 - 1))+$(($3 - 1))" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 >= 240 && $2 >= 240 && $3 >= 240 { found = 1 } END { exit !found }'
}
n=0
while [ $# -gt 2 ]; do
  set -- $(to_screen "$1" "$2") "$@"
  white_near first "$1" "$2" || fail "no curve colour at P$n ($3, $4 on the graphics screen; $1, $2 on the screen): $(colour first "$1" "$2")"
  shift 4
  n=$((n + 1))
done
set -- $(to_screen "$1" "$2")
p1x=$1
p1y=$2

# "+" on L1 (the current read-out): P1 one level higher.
region() { convert "$work/$1.png" -crop "40x30+$((p1x - 20))+$((p1y - 15))" -depth 8 rgb:- | cksum; }
key plus
sleep 1
shot after
[ "$(region first)" != "$(region after)" ] || fail "the picture did not change at P1 after +"
white_near after "$p1x" "$p1y" || fail "no curve colour at the new P1 ($p1x, $p1y)"

# Q: the text screen comes back, nothing of the picture stays; the save question is asked.
key q
sleep 1
shot text
# Rows 3 to 25 as they were before the editor opened, pixel for pixel (rows 1 and 2 ask the
# question).
rows() { convert "$work/$1.png" -crop "480x299+3+29" -depth 8 rgb:- | cksum; }
[ "$(rows selector)" = "$(rows text)" ] || fail "the text screen did not come back as it was"
key n
key ctrl+backslash
key q
i=0
while [ $i -lt 50 ] && [ ! -s "$work/rc" ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "vdesq ended with $(cat "$work/rc" 2>/dev/null)"

[ $failures -eq 0 ] && echo "all checks passed"
[ $failures -eq 0 ]
