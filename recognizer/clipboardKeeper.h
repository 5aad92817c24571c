#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace recognizer {

// The capture library hands its picture over through the clipboard. What the
// user had there is copied before the dialog and put back once the picture
// has been taken, so a capture leaves the clipboard as it found it.
class ClipboardKeeper {
public:
    // Copies every format the clipboard offers now.
    ClipboardKeeper();
    // Puts it back, if restore() has not.
    ~ClipboardKeeper();
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

    // Puts the copy back when the capture changed the clipboard (a cancelled
    // dialog leaves it alone, and so does this). An empty clipboard is
    // emptied again. Only the first call acts.
    void restore();

private:
    QList<QPair<QString, QByteArray>> m_formats;
    QObject m_watch; // context of the clipboard's change signal
    bool m_changed = false;
    bool m_restored = false;
};

} // namespace recognizer
