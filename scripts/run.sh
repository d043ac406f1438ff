#!/usr/bin/env bash
# Builds the programs and runs the most complete one there is, with the virtual synthesizer
# standing in for a real one. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
export VDESQ_MIDI="${VDESQ_MIDI:-sim}"
for program in vdesq vdxlat vdconfig; do
  if [ -x "build/bin/$program" ]; then
    echo "Running $program"
    exec "build/bin/$program" "$@"
  fi
done
echo "No program is built yet: the libraries and their tests are all there is (./scripts/test.sh)."
