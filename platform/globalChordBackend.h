#pragma once

#include "platform/globalChord.h"

// One way of registering the global chord; see globalChord_*.cpp. The
// combination arrives checked: one key with Qt modifier bits.
class GlobalChordBackend {
public:
    virtual ~GlobalChordBackend() = default;
    // `text` is the combination's portable text.
    virtual GlobalChord::Outcome bind(int key, int modifiers, const QString& text) = 0;
    virtual void release() = 0;
    virtual QString chord() const = 0;
    virtual QString desktopTrigger() const { return QString(); }
    virtual GlobalChord::Support support() const = 0;
};

// Each emits the owner's signals.
std::unique_ptr<GlobalChordBackend> makeX11Chord(GlobalChord* owner);
std::unique_ptr<GlobalChordBackend> makePortalChord(GlobalChord* owner,
                                                    const GlobalChord::Name& name);
