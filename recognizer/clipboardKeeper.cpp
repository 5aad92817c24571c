#include "recognizer/clipboardKeeper.h"

#include "recognizer/lastRegion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace recognizer {

namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// The capture's own hand-over: the region's rectangle goes with its picture.
bool holdsCapture(const QMimeData* data) {
    return data && data->hasFormat(regionMimeType);
}

} // namespace

ClipboardKeeper::ClipboardKeeper() {
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (board)
        QObject::connect(board, &QClipboard::dataChanged, &m_watch, [this] { m_changed = true; });
    if (!data || holdsCapture(data))
        return;
    for (const QString& format : data->formats()) {
        // Qt's own re-encodings of a picture come back from the image itself.
        if (format.startsWith(QLatin1String("application/x-qt-")) || !format.contains(u'/'))
            continue;
        m_formats.append({format, data->data(format)});
    }
}

ClipboardKeeper::~ClipboardKeeper() {
    restore();
}

void ClipboardKeeper::restore() {
    if (m_restored)
        return;
    m_restored = true;
    QClipboard* board = clipboard();
    if (!board)
        return;
    const QMimeData* now = board->mimeData();
    // A cancelled dialog leaves the user's clipboard alone: taking it over
    // would only turn it into our copy.
    m_watch.disconnect();
    if (!m_changed && !holdsCapture(now))
        return;
    if (m_formats.isEmpty()) {
        board->clear();
        return;
    }
    auto* data = new QMimeData;
    for (const auto& format : m_formats)
        data->setData(format.first, format.second);
    board->setMimeData(data);
}

} // namespace recognizer
