#!/usr/bin/env bash
# Builds the program and runs the benchmarks. Prints figures; asserts nothing.
# Timings depend on the machine and on what else runs on it.
# --no-build: use an existing build ($VELDRA_BUILD_DIR, default build/).
# --start-up: only the main window beside a bare Qt window (existing build).
# --languages [--quick]: only the languages' set (existing build): every
#   recognition language from Debian's catalogues, vertical Chinese and Japanese
#   columns, mixed pages; CER for 离线OCR, Tesseract and the `tesseract` command.
# --batch [SCREENS]: only veldra-ocr's batches (existing build): a folder of
#   SCREENS (default 200) full-HD screens against one `tesseract` command and
#   one veldra-ocr a picture, and a 20-page scanned PDF; pictures a second,
#   processor seconds, peak memory and CER (bench/batchBench.sh). About 20
#   minutes for 200 screens on a quiet machine.
# --screen-text [--quick]: only 离线OCR on screen text (existing build): one
#   table of CER, WER and seconds per case for PP-OCR, Tesseract in process
#   and the `tesseract` command, today's sets and the hard cases and layouts
#   together. About 15 minutes on 2 quiet cores; --quick reads one picture per
#   case and leaves out the dense page, its scan and the 4K screen, a few minutes. The pictures are built once (first run: some minutes)
#   into $VELDRA_BENCH_CACHE (default ~/.cache/veldra-bench), never into the
#   repository. For figures worth quoting run it with nothing else running.
#   --language ID reads today's Chinese and mixed sets as that language
#   (default zh+en; auto for 自动).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
--no-build | --on-display | --start-up | --screen-text | --languages | --batch) ;;
*) bash scripts/setup.sh --bench && bash scripts/build.sh ;;
esac
bin=$PWD/${VELDRA_BUILD_DIR:-build}/bin

# The screen-text sets, built by bench/screenText.py with Debian's Python (it
# has python3-pil and python3-numpy). Each set's folder is named after the
# scripts that make it, so a changed script builds its set anew.
screen_text() {
    local cache
    cache=$(realpath -m "${VELDRA_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veldra-bench}")
    local py=python3 key cases_key set
    [ -x /usr/bin/python3 ] && py=/usr/bin/python3
    key=$(cat bench/screenText.py bench/screenTextLatin.py | sha1sum | cut -c1-10)
    cases_key=$(cat bench/screenText.py bench/screenTextCases.py bench/screenTextDrawing.py \
        bench/screenTextProse.py bench/screenTextLatin.py bench/screenTextLayout.py |
        sha1sum | cut -c1-10)
    languages_key=$(cat bench/screenText.py bench/screenTextDrawing.py bench/screenTextLanguages.py |
        sha1sum | cut -c1-10)
    local zh_dir=$cache/screen-text-$key latin_dir=$cache/screen-text-latin-$key
    local cases_dir=$cache/screen-text-cases-$cases_key
    local languages_dir=$cache/screen-text-languages-$languages_key
    local sets=("$zh_dir" "$latin_dir" "$cases_dir" "$languages_dir")
    if [ "${languages_only:-0}" = 1 ]; then sets=("$languages_dir"); fi
    mkdir -p "$cache"
    for set in "${sets[@]}"; do
        [ -d "$set" ] && continue
        rm -rf "$set.partial"
        case "$set" in
        "$latin_dir") "$py" bench/screenText.py --latin "$set.partial" ;;
        "$cases_dir") "$py" bench/screenText.py --cases "$set.partial" ;;
        "$languages_dir") "$py" bench/screenText.py --languages "$set.partial" ;;
        *) "$py" bench/screenText.py "$set.partial" ;;
        esac
        mv "$set.partial" "$set"
    done
    "$bin/screenTextBench" "$@" "${sets[@]}"
}
if [ "${1:-}" = "--batch" ]; then
    bash bench/batchBench.sh "$bin" "${2:-200}"
    exit
fi
if [ "${1:-}" = "--screen-text" ]; then
    shift
    screen_text "$@"
    exit
fi
if [ "${1:-}" = "--languages" ]; then
    shift
    languages_only=1 screen_text "$@"
    exit
fi

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Start-up of build/bin/veldra (or $program) to its main window mapped, then
# its memory once the resident size has settled (the offline model loads in
# the background). With quick=1 it stops at the window.
start_once() {
    local home pid t0 t1 rss last=0 still=0 program=${program:-veldra}
    home=$(mktemp -d)
    mkdir -p "$home/config" "$home/tmp"
    t0=$(now_ms)
    (cd "$home" && exec env -u VELDRA_BAIDU_APP_ID -u VELDRA_BAIDU_API_KEY \
        -u VELDRA_BAIDU_SECRET_KEY -u VELDRA_TENCENT_APP_ID -u VELDRA_TENCENT_APP_KEY \
        HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp" "$@" "$bin/$program" \
        2>"$home/stderr") &
    pid=$!
    # Polled here: xdotool's own --sync waits half a second between tries.
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
            echo "    (veldra ended before its window showed: $(grep -m1 -v XDG_RUNTIME "$home/stderr"))"
            rm -rf "$home"
            return 1
        fi
        sleep 0.01
    done
    t1=$(now_ms)
    if [ "${quick:-0}" = 1 ]; then
        echo $((t1 - t0))
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        rm -rf "$home"
        return
    fi
    for _ in $(seq 1 100); do
        sleep 0.1
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        if [ "$rss" = "$last" ]; then still=$((still + 1)); else still=0; fi
        last=$rss
        [ "$still" -ge 10 ] && break
    done
    printf '    start-up %5d ms   VmRSS %6d kB   VmHWM %6d kB\n' $((t1 - t0)) \
        "$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")" \
        "$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
}

start_up() {
    echo "== Start-up to the main window shown, and memory"
    echo "first start, no online credentials: 离线OCR selected, model loaded after the window is shown"
    for _ in 1 2 3; do start_once || start_once; done
    echo "first start with credentials: 百度OCR selected, no model loaded"
    for _ in 1 2 3; do
        set -- VELDRA_BAIDU_APP_ID=1 VELDRA_BAIDU_API_KEY=bench VELDRA_BAIDU_SECRET_KEY=bench
        start_once "$@" || start_once "$@"
    done
}

# The main window against a bare Qt window with Chinese text (bench/bareWindow),
# started alternately in one run so both see the same machine; medians of 7.
side_by_side() {
    local ours=() bare=() i
    echo "== Start-up beside a bare Qt window with Chinese text (medians of 7, alternating)"
    for i in 1 2 3 4 5 6 7; do
        ours+=("$(quick=1 start_once || quick=1 start_once)")
        bare+=("$(quick=1 program=bareWindow start_once || quick=1 program=bareWindow start_once)")
    done
    local m_ours m_bare
    m_ours=$(printf '%s\n' "${ours[@]}" | sort -n | sed -n 4p)
    m_bare=$(printf '%s\n' "${bare[@]}" | sort -n | sed -n 4p)
    echo "    veldra      ${ours[*]} ms: median $m_ours ms"
    echo "    bare window ${bare[*]} ms: median $m_bare ms"
    awk -v a="$m_ours" -v b="$m_bare" 'BEGIN { printf "    ratio %.2f (goal <= 1.3)\n", a / b }'
}

# A later start handing its command to the running Veldra: what a desktop's
# key binding of `veldra --capture` adds before the capture itself starts.
# Measured with the plain start (show the window), which opens no overlay.
hand_over() {
    local home pid t0 t1
    echo "== Hand-over of a later start to the running Veldra (start to exit)"
    home=$(mktemp -d)
    mkdir -p "$home/config" "$home/run"
    chmod 700 "$home/run"
    set -- env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
    "$@" "$bin/veldra" 2>/dev/null &
    pid=$!
    until [ -S "$home/run/veldra-instance" ]; do sleep 0.01; done
    for _ in 1 2 3 4 5; do
        t0=$(now_ms)
        "$@" "$bin/veldra" 2>/dev/null
        t1=$(now_ms)
        printf '    hand-over %5d ms\n' $((t1 - t0))
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
}

# What needs an X display.
on_display() {
    side_by_side
    echo
    start_up
    echo
    hand_over
    # longTranslationBench sits beside the tests, whose capture double it loads.
    for other in "$bin/captureStartBench" "$bin/chordBench" "$bin/captureTranslateBench" \
        "$bin/../tests/longTranslationBench"; do
        if [ -x "$other" ]; then
            echo
            echo "== $(basename "$other")"
            "$other"
        fi
    done
}
if [ "${1:-}" = "--start-up" ]; then
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$PWD/scripts/bench.sh" --start-up
    fi
    QT_QPA_PLATFORM=xcb side_by_side
    exit
fi
if [ "${1:-}" = "--on-display" ]; then
    QT_QPA_PLATFORM=xcb on_display
    exit
fi

echo "== Offline recognition"
QT_QPA_PLATFORM=offscreen "$bin/offlineBench"
echo
echo "== PP-OCR from a region to 16000 x 3000: lines, time, memory"
"$bin/ppocrLargeBench"
echo
bash bench/batchBench.sh "$bin"
echo
echo "== 离线OCR on screen text: PP-OCR and Tesseract"
screen_text
if [ -x "$bin/onlineBench" ]; then
    echo
    echo "== Online recognition, local cost"
    QT_QPA_PLATFORM=offscreen "$bin/onlineBench"
fi
if [ -x "$bin/translationBench" ]; then
    echo
    echo "== Translation, local cost"
    "$bin/translationBench"
fi
echo
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$PWD/scripts/bench.sh" --on-display
else
    QT_QPA_PLATFORM=xcb on_display
fi
if command -v sway >/dev/null && [ -x "$bin/portalShotBench" ]; then
    echo
    echo "== Capture start-up, Wayland (portal) beside X11"
    bash bench/waylandBench.sh "$(dirname "$bin")"
fi
