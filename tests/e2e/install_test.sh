#!/bin/sh
# `cmake --install` into a fresh prefix: the four programs, the help file and the demo data,
# the four manual pages (each rendered by man without a warning); then vdesq, started in an
# empty folder with no configuration, finds its help file, both as installed and as built in
# build/bin. Usage: install_test.sh BUILD_DIR. Exits 77 (skipped) without tmux.
set -u
build=$1
name=install
. "$(dirname "$0")/lib.sh"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/vdesq bin/vdxlat bin/vdconfig bin/esqsim share/voxdesk/VDESQ.HLP share/voxdesk/DEMO.ESQ \
         share/voxdesk/DEMO.SYX share/man/man1/vdesq.1 share/man/man1/vdxlat.1 share/man/man1/vdconfig.1 \
         share/man/man1/esqsim.1; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
for p in bin/vdesq bin/vdxlat bin/vdconfig bin/esqsim; do [ -x "$prefix/$p" ] || fail "not executable: $p"; done

if command -v man >/dev/null 2>&1; then
  for page in vdesq vdxlat vdconfig esqsim; do
    MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" >"$work/page" 2>"$work/warnings"
    [ -s "$work/warnings" ] && fail "man $page: $(head -n 3 "$work/warnings")"
    grep -q "^NAME" "$work/page" && grep -q "SYNOPSIS" "$work/page" || fail "man $page did not render"
  done
else
  fail "man is not installed (scripts/deps.sh test installs man-db)"
fi

# The demo data: the bank file and the dump hold the same 40 programs.
cmp -s "$(dirname "$0")/../../data/VDESQ.HLP" "$prefix/share/voxdesk/VDESQ.HLP" || fail "the installed help file differs"
[ "$(wc -c <"$prefix/share/voxdesk/DEMO.ESQ")" -eq 4161 ] || fail "DEMO.ESQ is not a bank file"
[ "$(wc -c <"$prefix/share/voxdesk/DEMO.SYX")" -eq 8166 ] || fail "DEMO.SYX is not an all-programs dump"

# vdesq in an empty folder, with no VDESQ.CNF anywhere: the help menu opens.
help_opens() {
  fresh_server
  rm -rf "$work/run" "$work/home"
  mkdir -p "$work/run" "$work/home"
  tm new-session -d -x 80 -y 25 -s e2e \
    "cd $work/run && env -u VDESQ HOME=$work/home XDG_CONFIG_HOME=$work/home/config TERM=tmux-256color COLORTERM= VDESQ_MIDI=sim sh -c '\"$1\"; sleep 60'"
  tm set-option -t e2e -g escape-time 10 >/dev/null
  wait_for " MIDI Channel:  1" || { fail "$2: the idle screen never appeared"; return; }
  keys '?'
  wait_for "Choose command you need help with" || fail "$2: no help (the help file was not found)"
  keys Enter
  wait_for "Hit \[ESC\] to" || fail "$2: the Bank topic"
  # The configuration it made for itself, with every directory empty.
  [ "$(head -c 5 "$work/home/config/voxdesk/VDESQ.CNF" 2>/dev/null | od -An -c | tr -s ' ')" = " 1 \r \n \r \n" ] ||
    fail "$2: no configuration of its own in \$XDG_CONFIG_HOME/voxdesk"
  ls "$work/run" | grep -q . && fail "$2: wrote into the folder it started in: $(ls "$work/run")"
}
help_opens "$prefix/bin/vdesq" "installed"
help_opens "$build/bin/vdesq" "build/bin"

[ $failures -eq 0 ] && echo "installed tree complete" || exit 1
