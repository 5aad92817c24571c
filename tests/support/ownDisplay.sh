#!/usr/bin/env bash
# Usage: ownDisplay.sh WIDTHxHEIGHTxDEPTH PROGRAM [ARGS...]
#
# Runs PROGRAM on an X server of its own, so tests running side by side share
# no screen, keyboard, pointer or clipboard, and none depends on the caller's
# display. The server picks a free display number itself (-displayfd), which
# is race-free where probing lock files is not.
#
# PROGRAM replaces this shell (same process), and the server is told to quit
# when its parent dies (parent-death signal): it goes away however the test
# ends, killed by a ctest time-out included, and leaves no process behind.
set -euo pipefail

screen=$1
shift

dir=$(mktemp -d "${TMPDIR:-/tmp}/ownDisplay-XXXXXX")
# -noreset: tests open and close many connections; a server reset when the
# last one closes would refuse the next.
setpriv --pdeathsig TERM \
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/log" 2>&1 </dev/null &
server=$!

fail() {
    echo "ownDisplay: $1" >&2
    cat "$dir/log" >&2 || true
    kill "$server" 2>/dev/null || true
    rm -rf "$dir"
    exit 1
}

# The server writes its display number once it accepts connections.
for _ in $(seq 200); do
    if grep -q '^[0-9]\+$' "$dir/display" 2>/dev/null; then
        break
    fi
    kill -0 "$server" 2>/dev/null || fail "the X server did not start"
    sleep 0.05
done
number=$(grep -o '^[0-9]\+$' "$dir/display" 2>/dev/null) || fail "no display after 10 s"
rm -rf "$dir"

export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XAUTHORITY
exec "$@"
