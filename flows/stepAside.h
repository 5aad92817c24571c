#pragma once

// What recognition asks of the window around a screen grab: get out of the
// picture, then come back as it was.
class StepAside {
public:
    struct Placement {
        bool shown = false;
        bool minimized = false;
        bool active = false; // shown with the keyboard focus, so in front
        bool stays = false;  // left as it was: behind the program in use
        // Set by the flow: come back in front if it was there. 截图翻译
        // clears it, so the program under the region stays above the window.
        bool toFront = true;
    };

    // Hides the window unless it lies behind the program in use; says how it was.
    virtual Placement stepAside() = 0;
    // Shows it again as it was: shown (in front only if it was active there,
    // otherwise behind the other windows), minimised, or left hidden (started
    // from the tray, the chord or a command). Not after a close was asked for.
    virtual void comeBack(const Placement& was) = 0;
    // Whether the user sees the window now (shown and not minimised).
    virtual bool inView() const = 0;

protected:
    ~StepAside() = default;
};
