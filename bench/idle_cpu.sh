#!/usr/bin/env bash
# CPU time used by a program that waits for a key, per second of wall time, in tmux at 80 x 25.
# Usage: bench/idle_cpu.sh PROGRAM [SECONDS]   (e.g. build/bin/vdwindows 10)
set -euo pipefail
program=$(realpath "$1")
seconds=${2:-10}
sock="vd-idle-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT
tm new-session -d -x 80 -y 25 "$program; sleep 5"
sleep 1.5
pid=$(pgrep -n -f "^$program") || { echo "program did not start"; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %d ticks in %d s = %.2f %% of one CPU (tick = %.0f ms)\n", t, s, 100 * t / hz / s, 1000 / hz }'
