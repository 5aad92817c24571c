#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test in parallel, each on an
# X server of its own (see tests/CMakeLists.txt), so the caller's display is
# neither needed nor touched. --sanitize builds and runs them with ASan and UBSan.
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
ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$(nproc)"
