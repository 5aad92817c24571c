#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The clipboard's picture as another program offers it, read without the
// event loop waiting: Qt's own read blocks the window for up to 5 s and then
// reports an owner that is merely slow (a loaded machine) as an empty
// clipboard. Here the read runs on a worker thread with its own time limit.
namespace clipboardSource {

struct Offer {
    enum class Outcome {
        picture, // `bytes` in `type`
        none,    // no owner, or no picture type among what it offers
        silent,  // the owner did not answer within the limit
        tooLarge,
        failed, // no connection to the display, or the transfer broke off
    };
    Outcome outcome = Outcome::none;
    QString type;
    QByteArray bytes;
    QString problem;
};

// Whether this session's clipboard is read here (X11, XWayland included);
// elsewhere the caller reads it through Qt.
bool readsOffThread();

// Asks the clipboard's owner for its picture in the first of `types` (MIME
// names, in order of preference) that it offers. Blocks the calling thread
// (never the GUI thread) for at most `limitMs`; never more than `maximumBytes`
// are taken.
Offer fetchPicture(const QStringList& types, int limitMs, qint64 maximumBytes);

} // namespace clipboardSource
