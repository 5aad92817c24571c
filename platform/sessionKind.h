#pragma once

// The kind of desktop session we run in, for every choice that depends on it
// (screen source, global chord). By the session, not by Qt's platform: under
// XWayland Qt runs on xcb, yet the X root holds no picture of the screen and
// key grabs fire only while an X window has the focus.
enum class SessionKind { x11, wayland };

// Wayland when XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY is set.
SessionKind sessionKind();
