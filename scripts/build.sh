#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DVELDRA_SANITIZE=ON -DVELDRA_BUILD_BENCH=OFF)
fi
# Worktrees and the sanitizer build share compiled objects through ccache.
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The default reader is required unless asked otherwise: a build made before
# its files are installed must fail, not quietly go without it.
flags+=(-DVELDRA_PPOCR="${VELDRA_PPOCR:-ON}")
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
