#!/usr/bin/env bash
# Builds the Debian package from an existing build, installs it with apt on
# this machine, starts both programs from /usr/bin (the window under Xvfb when
# there is no display), then purges it again.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VELDRA_BUILD_DIR:-build}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600)

if dpkg-query -W -f='${Status}' veldra 2>/dev/null | grep -q 'ok installed'; then
    echo "debCheck: a veldra package is already installed; not replacing it" >&2
    exit 1
fi

rm -f "$dir"/veldra_*.deb
(cd "$dir" && cpack -G DEB >/dev/null 2>&1) || (cd "$dir" && cpack -G DEB)
deb=$(echo "$PWD/$dir"/veldra_*_amd64.deb)
[ -f "$deb" ] || { echo "debCheck: no package was built" >&2; exit 1; }
echo "debCheck: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
for needed in libqt5widgets5 libtesseract5 libcurl4 libqt5sql5-sqlite tesseract-ocr-chi-sim \
    libpoppler-qt5-1 libqpdf29; do
    dpkg-deb -f "$deb" Depends | grep -q "$needed" ||
        { echo "debCheck: Depends lacks $needed" >&2; exit 1; }
done

purge() { "${apt[@]}" purge veldra >/dev/null || true; }
trap purge EXIT
"${apt[@]}" install "$deb" >/dev/null 2>&1 || { "${apt[@]}" install "$deb"; exit 1; }

for f in /usr/bin/veldra /usr/bin/veldra-ocr /usr/lib/veldra/libcapture.so \
    /usr/share/applications/veldra.desktop /usr/share/icons/hicolor/128x128/apps/veldra.png \
    /usr/share/metainfo/io.github.veldra.Veldra.metainfo.xml /usr/share/doc/veldra/copyright \
    /usr/share/dbus-1/services/io.github.veldra.Veldra.service; do
    [ -e "$f" ] || { echo "debCheck: $f is missing" >&2; exit 1; }
done
# The copyright file names what the package ships and the packages it uses.
for component in "ONNX Runtime" "PP-OCR" "Tesseract OCR" "ZXing-C++" "Qt 5" "Poppler" "qpdf"; do
    grep -q "$component" /usr/share/doc/veldra/copyright ||
        { echo "debCheck: the copyright file does not name $component" >&2; exit 1; }
done
# The bus runs the program by its full path.
grep -qx 'Exec=/usr/bin/veldra' /usr/share/dbus-1/services/io.github.veldra.Veldra.service ||
    { echo "debCheck: the D-Bus service file does not start /usr/bin/veldra" >&2; exit 1; }
# A build with the PP-OCR reader ships its run time and models.
if [ -e "$dir/lib/veldra/libonnxruntime.so.1" ]; then
    for f in /usr/lib/veldra/libonnxruntime.so.1 /usr/share/veldra/ppocr/LICENSE \
        /usr/share/veldra/ppocr/ch_PP-OCRv4_det_infer.onnx \
        /usr/share/veldra/ppocr/ch_PP-OCRv4_rec_infer.onnx /usr/share/veldra/ppocr/ppocr_keys_v1.txt \
        /usr/share/veldra/ppocr/ch_ppocr_mobile_v2.0_cls_infer.onnx \
        /usr/share/doc/veldra/onnxruntime.LICENSE; do
        [ -e "$f" ] || { echo "debCheck: $f is missing" >&2; exit 1; }
    done
fi
for f in /usr/bin/veldra /usr/bin/veldra-ocr; do
    if ldd "$f" | grep -q 'not found'; then
        echo "debCheck: $f lacks libraries:" >&2
        ldd "$f" | grep 'not found' >&2
        exit 1
    fi
done
appstreamcli validate --no-net /usr/share/metainfo/io.github.veldra.Veldra.metainfo.xml >/dev/null

home=$(mktemp -d)
cleanHome() { rm -rf "$home"; purge; }
trap cleanHome EXIT
# A runtime folder of its own: the installed program must not hand over to
# another Veldra of this user.
mkdir -m 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime
/usr/bin/veldra-ocr --help >/dev/null
# The offline engine from the installed layout: its models and run time found.
convert -size 400x80 xc:white -font DejaVu-Sans -pointsize 32 -fill black \
    -annotate +20+50 'Hello Veldra 2026' "$home/hello.png"
read=$(/usr/bin/veldra-ocr "$home/hello.png" 2>"$home/ocr.err") ||
    { echo "debCheck: veldra-ocr failed: $(cat "$home/ocr.err")" >&2; exit 1; }
echo "$read" | grep -q 'Veldra' || { echo "debCheck: veldra-ocr read '$read'" >&2; exit 1; }
if [ -e "$dir/lib/veldra/libonnxruntime.so.1" ] && grep -q 'Tesseract' "$home/ocr.err"; then
    echo "debCheck: the installed PP-OCR reader did not load: $(cat "$home/ocr.err")" >&2
    exit 1
fi

# The window must come up and stay up until it is closed. A script of its own,
# since xvfb-run's shell drops exported functions.
cat >"$home/startWindow.sh" <<'SCRIPT'
/usr/bin/veldra &
pid=$!
found=""
for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --name '^Veldra' 2>/dev/null | head -1) || true
    [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "debCheck: veldra exited at start" >&2; exit 1; }
    sleep 0.1
done
[ -n "$found" ] || { echo "debCheck: no Veldra window" >&2; kill "$pid"; exit 1; }
kill "$pid"
wait "$pid" || true
SCRIPT
export QT_QPA_PLATFORM=xcb
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$home/startWindow.sh"
else
    bash "$home/startWindow.sh"
fi

purge
trap 'rm -rf "$home"' EXIT
[ ! -e /usr/bin/veldra ] || { echo "debCheck: purge left /usr/bin/veldra" >&2; exit 1; }
echo "debCheck: installed, started and purged"
