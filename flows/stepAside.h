#pragma once

// What recognition asks of the window around a screen grab: get out of the
// picture, then come back as it was.
class StepAside {
public:
    struct Placement {
        bool shown = false;
        bool minimized = false;
    };

    // Hides the window; says how it was.
    virtual Placement stepAside() = 0;
    // Shows it again as it was: shown, minimised, or left hidden (started from
    // the tray, the chord or a command). Not after a close was asked for.
    virtual void comeBack(const Placement& was) = 0;
    // Whether the user sees the window now (shown and not minimised).
    virtual bool inView() const = 0;

protected:
    ~StepAside() = default;
};
