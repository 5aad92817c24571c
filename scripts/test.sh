#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (under Xvfb when there
# is no display). --sanitize builds and runs them with ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"

dir=build
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    # Qt and fontconfig keep caches until exit; leaks are not what this pass hunts.
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
export QT_QPA_PLATFORM=xcb
tests=(ctest --test-dir "$dir" --output-on-failure --timeout 600)
if [ -z "${DISPLAY:-}" ]; then
    # -noreset: tests open and close many connections; a server reset between
    # two of them would refuse the next one.
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "${tests[@]}"
else
    "${tests[@]}"
fi
