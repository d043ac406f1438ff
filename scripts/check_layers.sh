#!/usr/bin/env bash
# Keeps the floors of ARCHITECTURE.md honest: every room includes only the rooms it may use,
# the emulated machine includes no operating-system header and opens no file (the host hands it
# what it needs, as it hands in the clock and the fonts), and only the host room includes the
# Linux terminal and socket headers. Prints each offending line and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

# room: the rooms whose headers it may include (besides its own).
declare -A may=(
  [platform/machine]=""
  [platform/dos]="platform/machine"
  [platform/host]="platform/machine platform/dos"
  [toolbox]="platform/machine platform/dos"
  [formats]="toolbox"
  [config]="toolbox platform/machine platform/dos"
  [config/vdconfig]="config toolbox platform/machine platform/dos platform/host"
  [collection]="formats config toolbox platform/machine platform/dos platform/host"
  [synth]="formats platform/machine platform/host"
  [midi]="config formats toolbox platform/machine"
  [ui]="config formats toolbox platform/machine platform/dos"
  [library]="ui midi config formats toolbox platform/machine platform/dos"
  [editor]="library ui midi config formats toolbox platform/machine platform/dos"
  [commands]="editor library ui midi config formats toolbox platform/machine platform/dos"
  [shell]="collection commands editor library ui midi synth config formats toolbox platform/machine platform/dos platform/host"
  [xlat]="formats toolbox platform/machine platform/dos platform/host"
  [demo]="toolbox platform/machine platform/host"
  # The benchmarks share the tests' harness for the programs and servers they start.
  [bench]="editor library ui synth midi config formats toolbox platform/machine platform/dos platform/host tests"
)

# The room a source file or an included header belongs to.
room_of() {
  case "$1" in
    platform/* | config/vdconfig/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

status=0
complain() {
  echo "check_layers: $1"
  status=1
}

while IFS= read -r file; do
  room=$(room_of "$file")
  [ -n "${may[$room]+set}" ] || continue
  allowed=" $room ${may[$room]} "
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    [[ "$target" == */* ]] || continue
    there=$(room_of "$target")
    [[ "$allowed" == *" $there "* ]] || complain "$file includes $target ($room may not use $there)"
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")

  system=$(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file")
  case "$room" in
    platform/machine)
      bad=$(grep -E '<(unistd|fcntl|poll|signal|termios|dirent|spawn|pty|pthread|time|errno)\.h>|<sys/' <<<"$system")
      [ -z "$bad" ] || complain "$file (the emulated machine) includes an operating-system header: $bad"
      bad=$(grep -E '<(fstream|filesystem|cstdio|stdio\.h)>' <<<"$system")
      [ -z "$bad" ] || complain "$file (the emulated machine) includes a file header: $bad"
      bad=$(grep -nE '\b(fopen|freopen|ifstream|ofstream|fstream|filesystem)\b' "$file")
      [ -z "$bad" ] || complain "$file (the emulated machine) opens a file: $bad" ;;
    platform/host) ;;
    # The benchmarks drive the built programs from outside, as the tests do, through a
    # pseudo-terminal of their own.
    bench) ;;
    *)
      bad=$(grep -E '<(termios|pty|term|curses|ncurses)\.h>|<sys/(socket|un|ioctl|epoll)\.h>' <<<"$system")
      [ -z "$bad" ] || complain "$file includes a terminal or socket header outside platform/host: $bad" ;;
  esac
done < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/')

[ "$status" -eq 0 ] && echo "check_layers: every room includes only what it may use"
exit "$status"
