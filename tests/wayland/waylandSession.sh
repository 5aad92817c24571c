#!/usr/bin/env bash
# Starts a headless Wayland session for the capture tests and keeps it up
# until it gets SIGTERM, then stops everything it started.
#
#   waylandSession.sh DIR SCALE WALLPAPER [fullscreen|corner [SCALE2 WALLPAPER2]]
#
# sway (headless, one 1280 x 800 output at SCALE, WALLPAPER filling it; with
# SCALE2, a second 1280 x 800 output at SCALE2 to its right) with
# XWayland, a private session bus, PipeWire, and xdg-desktop-portal with its
# wlr and gtk backends. sway refuses to run as root: run as root, everything
# runs as an unprivileged user made for the purpose. Writes DIR/session.env
# (what a client needs: user, a fresh home, runtime folder, bus, Wayland and
# X displays), then prints "ready". Every wait is bounded.
set -u
dir=$1
scale=$2
wallpaper=$3
placement=${4:-corner}
scale2=${5:-}
wallpaper2=${6:-}

as=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    user=veldra-wayland
    id -u "$user" >/dev/null 2>&1 ||
        useradd -M -d /nonexistent -s /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null || exit 1
    as=(setpriv --reuid="$user" --regid="$user" --init-groups)
fi

pids=()
stop() {
    trap - EXIT TERM INT
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for _ in $(seq 30); do
        alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ $alive -eq 0 ] && break
        sleep 0.1
    done
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    # What the bus and sway started on their own share our process group,
    # when we lead one (started through setsid): never the caller's.
    [ "$(ps -o pgid= $$ | tr -d ' ')" = "$$" ] && kill -KILL -- -$$ 2>/dev/null
    exit 0
}
trap stop EXIT TERM INT

fail() {
    echo "session: $*" >&2
    for f in "$dir"/*.log; do [ -e "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
within() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Every daemon below opens /dev/null; a machine where the session's user
# cannot is broken in a way no wait would mend.
"${as[@]}" sh -c ': >/dev/null' 2>/dev/null ||
    fail "/dev/null is not writable for $user ($(stat -c %A /dev/null))"

runtime=$dir/runtime
home=$dir/home
mkdir -p "$runtime" "$home"
chmod 755 "$dir"
chmod 700 "$runtime" "$home"
chown "$user" "$runtime" "$home" "$dir"

# The program's own main window (the test driver's or Veldra's) floats in the
# top-right corner, out of the way of the regions the tests select, or the
# driver's covers the output full screen.
corner_x=$((1280 / scale - 100))
corner_y=0
cat >"$dir/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800 position 0,0 scale $scale bg $wallpaper fill
$([ -n "$scale2" ] &&
    echo "output HEADLESS-2 resolution 1280x800 position $((1280 / scale)),0 scale $scale2 bg $wallpaper2 fill")
$(if [ "$placement" = fullscreen ]; then
    echo 'for_window [title="^captureDriver main window$"] fullscreen enable'
else
    echo "for_window [title=\"^captureDriver main window\$\"] floating enable, resize set 100 80, move position $corner_x $corner_y"
fi)
for_window [title="^Veldra V"] floating enable, move position $corner_x $corner_y
default_border none
focus_follows_mouse no
xwayland enable
exec env > $dir/sway.env
CONF
chmod 644 "$dir/sway.conf"

common=(env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8)
"${as[@]}" "${common[@]}" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=$([ -n "$scale2" ] && echo 2 || echo 1) WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
pids+=($!)
within 100 test -s "$dir/sway.env" || fail "sway did not start"
within 20 grep -q '^DISPLAY=' "$dir/sway.env" || fail "sway started no XWayland"
wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$dir/sway.env")
display=$(sed -n 's/^DISPLAY=//p' "$dir/sway.env")
swaysock=$(sed -n 's/^SWAYSOCK=//p' "$dir/sway.env")

"${as[@]}" "${common[@]}" dbus-daemon --session --nofork --print-address=1 >"$dir/bus.address" 2>"$dir/bus.log" &
pids+=($!)
within 50 test -s "$dir/bus.address" || fail "the session bus did not start"
bus=$(head -n 1 "$dir/bus.address")

client=("${common[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" WAYLAND_DISPLAY="$wayland"
    XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland)
"${as[@]}" "${client[@]}" pipewire >"$dir/pipewire.log" 2>&1 &
pids+=($!)
within 50 test -S "$runtime/pipewire-0" || fail "PipeWire did not start"
"${as[@]}" "${client[@]}" /usr/libexec/xdg-desktop-portal-wlr >"$dir/portal-wlr.log" 2>&1 &
pids+=($!)
"${as[@]}" "${client[@]}" /usr/libexec/xdg-desktop-portal-gtk >"$dir/portal-gtk.log" 2>&1 &
pids+=($!)
"${as[@]}" "${client[@]}" /usr/libexec/xdg-desktop-portal >"$dir/portal.log" 2>&1 &
pids+=($!)
owned() {
    "${as[@]}" "${client[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        / org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -q true
}
within 100 owned org.freedesktop.portal.Desktop || fail "the portal did not start"

cat >"$dir/session.env" <<ENV
USER=$user
HOME=$home
XDG_RUNTIME_DIR=$runtime
DBUS_SESSION_BUS_ADDRESS=$bus
WAYLAND_DISPLAY=$wayland
DISPLAY=$display
SWAYSOCK=$swaysock
XDG_CURRENT_DESKTOP=sway
XDG_SESSION_TYPE=wayland
ENV
echo ready
while :; do
    sleep 1 &
    wait $!
done
