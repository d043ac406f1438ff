#!/usr/bin/env bash
# Installs the Debian packages that a command needs, when any is missing:
#   deps.sh run     building and running the programs (scripts/run.sh)
#   deps.sh test    that and the test suite (scripts/test.sh)
#   deps.sh bench   that and the benchmarks
#   deps.sh fuzz    that and the libFuzzer build
# Several may be given; without any, everything is installed.
set -euo pipefail

run_packages=(g++ cmake ninja-build make libncurses-dev zlib1g-dev hershey-fonts-data)
test_packages=(libgtest-dev libgmock-dev jackd2 clang tmux man-db xterm xfonts-base xvfb xdotool imagemagick tesseract-ocr tesseract-ocr-eng)
bench_packages=(libbenchmark-dev strace vim less python3 libchafa-dev libglib2.0-dev pkg-config)
fuzz_packages=(clang libclang-rt-14-dev)

[ $# -eq 0 ] && set -- run test bench fuzz
packages=("${run_packages[@]}")
for what in "$@"; do
  case "$what" in
    run) ;;
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "deps.sh: unknown set '$what' (run, test, bench or fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  case " ${missing[*]} " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These Debian packages are missing and I cannot install them without root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
