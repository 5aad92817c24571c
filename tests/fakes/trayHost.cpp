// A minimal system tray for the tests: owns the X tray selection of screen 0,
// announces itself, and embeds each docked icon into a strip at the bottom
// right of the screen (24 px a slot), as desktop panels do. Prints "ready" once the
// selection is its own; runs until killed.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int slot = 24;
constexpr long dockRequest = 0;    // SYSTEM_TRAY_REQUEST_DOCK
constexpr long embeddedNotify = 0; // XEMBED_EMBEDDED_NOTIFY

void sendEmbedded(Display* d, Window icon, Window tray) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = icon;
    e.xclient.message_type = XInternAtom(d, "_XEMBED", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = embeddedNotify;
    e.xclient.data.l[3] = tray;
    e.xclient.data.l[4] = 0; // protocol version
    XSendEvent(d, icon, False, NoEventMask, &e);
}

} // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "trayHost: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    const int screen = DefaultScreen(d);
    const Window tray = XCreateSimpleWindow(d, root, DisplayWidth(d, screen) - slot * 8,
                                            DisplayHeight(d, screen) - slot, slot * 8, slot, 0, 0,
                                            WhitePixel(d, screen));
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(d, tray, CWOverrideRedirect, &attributes);
    XMapRaised(d, tray);

    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(d, selection, tray, CurrentTime);
    if (XGetSelectionOwner(d, selection) != tray) {
        std::fprintf(stderr, "trayHost: another tray owns the selection\n");
        return 1;
    }
    XEvent manager;
    std::memset(&manager, 0, sizeof manager);
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(tray);
    XSendEvent(d, root, False, StructureNotifyMask, &manager);
    XFlush(d);
    std::printf("ready\n");
    std::fflush(stdout);

    int docked = 0;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ClientMessage || e.xclient.message_type != opcode ||
            e.xclient.data.l[1] != dockRequest)
            continue;
        const Window icon = static_cast<Window>(e.xclient.data.l[2]);
        XReparentWindow(d, icon, tray, docked * slot, 0);
        XResizeWindow(d, icon, slot, slot);
        XMapRaised(d, icon);
        sendEmbedded(d, icon, tray);
        XFlush(d);
        ++docked;
    }
}
