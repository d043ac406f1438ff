#!/usr/bin/env bash
# Builds the programs and runs the most complete one there is in the directory you run this
# from, with the virtual synthesizer standing in for a real one unless VDESQ_MIDI says
# otherwise. Arguments are passed to the program.
set -euo pipefail
here=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
cd "$here"
export VDESQ_MIDI="${VDESQ_MIDI:-sim}"

# The DOS name of a Linux directory: C: is the root, "\" between the parts, "\" at the end.
dos_dir() { local p="${1%/}"; p="${p//\//\\}"; printf 'C:%s\\' "$p"; }

# vdesq finds VDESQ.CNF through the VDESQ variable, else in the current directory. With
# neither, it is given one of ours whose program directory is build/bin, where its help file
# VDESQ.HLP lies; banks, macros and sequences stay in the current directory. Change it with
# vdconfig run in that directory.
if [ -z "${VDESQ:-}" ] && [ ! -e VDESQ.CNF ]; then
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/voxdesk"
  program_dir=$(dos_dir "$top/build/bin")
  if [ ${#program_dir} -le 70 ] && [ ${#conf} -le 60 ] && mkdir -p "$conf" 2>/dev/null; then
    if [ ! -e "$conf/VDESQ.CNF" ]; then
      printf '%s\r\n' 1 "$program_dir" "" "" "" 1 SkipBackup Beep FastScreenWrites \
        NoSnowProblem 0 2 '$330' > "$conf/VDESQ.CNF"
    fi
    export VDESQ
    VDESQ=$(dos_dir "$conf")
  fi
fi

for program in vdesq vdxlat vdconfig; do
  if [ -x "$top/build/bin/$program" ]; then
    echo "Running $program"
    exec "$top/build/bin/$program" "$@"
  fi
done
echo "No program is built yet: the libraries and their tests are all there is (./scripts/test.sh)."
