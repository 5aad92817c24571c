#!/usr/bin/env bash
# Batches: veldra-ocr on a folder of full-HD screens of 33 lines each and on a
# 20-page scanned PDF (bench/batchPictures.py), against one `tesseract`
# command and one veldra-ocr per picture. Prints pictures a second, processor
# seconds a picture, peak memory and character errors; asserts nothing.
# usage: batchBench.sh BIN_FOLDER [SCREENS]   (SCREENS default 200)
# The pictures are built once into $VELDRA_BENCH_CACHE (default
# ~/.cache/veldra-bench). Timings need a machine with nothing else running.
set -euo pipefail
bin=$1
count=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
cache=$(realpath -m "${VELDRA_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veldra-bench}")
key=$(sha1sum "$here/batchPictures.py" | cut -c1-10)
set_dir=$cache/batch-$key-$count
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
if [ ! -d "$set_dir" ]; then
    rm -rf "$set_dir.partial"
    "$py" "$here/batchPictures.py" "$set_dir.partial" "$count"
    mv "$set_dir.partial" "$set_dir"
fi
screens=$set_dir/screens
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work
mkdir -p "$work/config"

# One figure line from GNU time's output: wall, processor, peak resident.
measure() {
    local label=$1 n=$2
    shift 2
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
    read -r wall user sys peak <"$work/time"
    awk -v l="$label" -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v m="$peak" 'BEGIN {
        printf "    %-34s %6.1f s  %5.2f /s  %5.2f cpu s each  peak %4.0f MB\n",
            l, w, n / w, (u + s) / n, m / 1024 }'
}

pairs() { # suffix of the readings beside each picture
    for truth in "$screens"/*.txt; do
        case "$truth" in *.png.*) continue ;; esac
        printf '%s\t%s\n' "$truth" "${truth%.txt}.png$1"
    done
}

rm -f "$screens"/*.png.*
echo "== Batch: $count full-HD screens of 33 lines (CER against the drawn text)"
jobs=$("$bin/veldra-ocr" --help >/dev/null && nproc)
measure "veldra-ocr, folder, default jobs" "$count" \
    "$bin/veldra-ocr" --beside --overwrite "$screens"
echo "        $(pairs .txt | "$bin/batchScore")"
for j in 1 3; do
    measure "veldra-ocr, folder, --jobs $j" "$count" \
        "$bin/veldra-ocr" --jobs "$j" --json "$screens"
done
measure "veldra-ocr, one process a picture" "$count" bash -c '
    for p in "$1"/*.png; do "$2/veldra-ocr" "$p" >"$p.one" 2>/dev/null || true; done' \
    _ "$screens" "$bin"
echo "        $(pairs .one | "$bin/batchScore")"
measure "tesseract command, one a picture" "$count" bash -c '
    for p in "$1"/*.png; do tesseract "$p" - -l chi_sim+eng >"$p.tess" 2>/dev/null || true; done' \
    _ "$screens"
echo "        $(pairs .tess | "$bin/batchScore")"
echo "    (peak of the per-picture runs: the largest single process; $jobs cores here)"

echo "== Batch: a 20-page scanned PDF (A4, 150 dpi, 40 lines a page)"
rm -f "$set_dir/pages.pdf.txt" "$work/out.pdf"
measure "veldra-ocr, PDF pages" 20 "$bin/veldra-ocr" --beside --overwrite "$set_dir/pages.pdf"
printf '%s\t%s\n' "$set_dir/pages.txt" "$set_dir/pages.pdf.txt" | "$bin/batchScore" |
    sed 's/^/        /'
measure "veldra-ocr, PDF pages + --pdf" 20 "$bin/veldra-ocr" --pdf "$work/out.pdf" "$set_dir/pages.pdf"
pdftotext "$work/out.pdf" "$work/out.txt"
printf '%s\t%s\n' "$set_dir/pages.txt" "$work/out.txt" | "$bin/batchScore" |
    sed 's/^/        searchable PDF read back by pdftotext: /'
rm -f "$screens"/*.png.*
