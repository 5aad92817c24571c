#!/usr/bin/env bash
# Capture start-up on Wayland and on X11, side by side: ShowDlg to the
# overlay shown, in a headless sway session through the screenshot portal
# (Qt on xcb under XWayland and Qt on wayland) and under Xvfb through the X
# root; then the portal's own time per picture.
#
#   bench/waylandBench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-15}

dir=$(mktemp -d /tmp/veldra-bench-XXXXXX)
session=
cleanup() {
    [ -n "$session" ] && kill -TERM "$session" 2>/dev/null && wait "$session" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/bin"
cp "$build/bin/captureStartBench" "$build/bin/portalShotBench" "$build/bin/libcapture.so" "$dir/bin/"
chmod -R a+rX "$dir"
convert -size 1280x800 plasma: -depth 8 "$dir/wallpaper.png"
chmod a+r "$dir/wallpaper.png"

echo "== X11 (Xvfb 1280x800, X root grab)"
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" \
    env VELDRA_SCREEN_SOURCE=x11 QT_QPA_PLATFORM=xcb "$dir/bin/captureStartBench" "$runs"

setsid bash tests/wayland/waylandSession.sh "$dir" 1 "$dir/wallpaper.png" >"$dir/ready" &
session=$!
for _ in $(seq 300); do grep -q ready "$dir/ready" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$dir/ready" || { echo "the Wayland session did not start" >&2; exit 1; }
as=()
user=$(sed -n 's/^USER=//p' "$dir/session.env")
[ "$(id -u)" -eq 0 ] && [ "$user" != root ] && as=(setpriv --reuid="$user" --regid="$user" --init-groups)
run() {
    "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$dir" $(grep -v '^USER=' "$dir/session.env") "$@"
}
for platform in xcb wayland; do
    echo "== Wayland (headless sway 1280x800, portal), Qt on $platform"
    run QT_QPA_PLATFORM=$platform timeout 300 "$dir/bin/captureStartBench" "$runs"
done
echo "== the portal's own time per picture"
run QT_QPA_PLATFORM=wayland timeout 300 "$dir/bin/portalShotBench" "$runs"
