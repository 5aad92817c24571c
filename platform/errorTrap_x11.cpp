#include "platform/errorTrap_x11.h"

#include <X11/Xlib.h>

namespace x11Keys {

namespace {

Display* trapped = nullptr;
bool trappedFailed = false;
XErrorHandler previous = nullptr;

int handle(Display* display, XErrorEvent* error) {
    if (display == trapped) {
        trappedFailed = true;
        return 0;
    }
    return previous ? previous(display, error) : 0;
}

} // namespace

ErrorTrap::ErrorTrap(Display* display) {
    trapped = display;
    trappedFailed = false;
    previous = XSetErrorHandler(&handle);
}

ErrorTrap::~ErrorTrap() {
    XSetErrorHandler(previous);
    trapped = nullptr;
}

bool ErrorTrap::failed() const {
    return trappedFailed;
}

} // namespace x11Keys
