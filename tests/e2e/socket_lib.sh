# The common part of the scripts that talk to esqsim over its Unix socket without a terminal,
# sourced by each after it takes its arguments: failures counted, a work directory with the
# socket's name in it, removed at the end with the synthesizer stopped; start_synth starts esqsim
# on that socket with the options given and waits for the socket.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
synth=
stop_synth() { [ -n "$synth" ] && kill "$synth" 2>/dev/null && wait "$synth" 2>/dev/null; synth=; }
trap 'stop_synth; rm -rf "$work"' EXIT
socket="$work/esq.sock"
start_synth() {
  stop_synth
  rm -f "$socket"
  "$esqsim" --listen "$socket" "$@" > "$work/esqsim.log" 2>&1 &
  synth=$!
  i=0
  while [ $i -lt 100 ] && [ ! -S "$socket" ]; do sleep 0.1; i=$((i + 1)); done
}
