#pragma once

// As Xlib declares it; Xlib's macros (None, Bool) stay out of Qt headers.
typedef struct _XDisplay Display;

namespace x11Keys {

// Turns errors on one display into a flag while it lives, so that a refused
// request (a key another client holds) is an answer, not the end of the
// process. Xlib's handler is process-wide: errors on other connections go to
// the handler it replaced.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() const;
};

} // namespace x11Keys
