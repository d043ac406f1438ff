# The common part of the scripts that talk to esqsim over its Unix socket without a terminal,
# sourced by each after it takes its arguments: failures counted, a work directory with the
# socket's name in it, removed at the end with the synthesizer stopped.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
synth=
stop_synth() { [ -n "$synth" ] && kill "$synth" 2>/dev/null && wait "$synth" 2>/dev/null; synth=; }
trap 'stop_synth; rm -rf "$work"' EXIT
socket="$work/esq.sock"
