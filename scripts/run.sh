#!/usr/bin/env bash
# Builds the programs and runs the most complete one there is in the directory you run this
# from, with the virtual synthesizer standing in for a real one unless VDESQ_MIDI says
# otherwise. Arguments are passed to the program.
set -euo pipefail
here=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_TESTS=OFF -DVD_WERROR=OFF >/dev/null
cmake --build build -j "$(nproc)"
cd "$here"
export VDESQ_MIDI="${VDESQ_MIDI:-sim}"

# vdesq finds VDESQ.CNF through the VDESQ variable, else in the current directory, else in
# ${XDG_CONFIG_HOME:-~/.config}/voxdesk, where it writes one with its defaults the first time;
# banks, macros and sequences then stay in the current directory, and the help file is found
# beside the program in build/bin. Change the settings with vdconfig run in that directory.

for program in vdesq vdxlat vdconfig; do
  if [ -x "$top/build/bin/$program" ]; then
    echo "Running $program"
    exec "$top/build/bin/$program" "$@"
  fi
done
echo "No program is built yet: the libraries and their tests are all there is (./scripts/test.sh)."
