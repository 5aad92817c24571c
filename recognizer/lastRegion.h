#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace screenSource {
class ScreenSource;
}

// The screen rectangle of the last accepted capture, for recognising the same
// place again without the dialog (text that changes in place: subtitles, a
// game, a log). Kept in the settings, so it survives a restart.
namespace recognizer {

// The MIME type under which the capture library leaves the rectangle beside
// the picture on the clipboard: "x,y,width,height" in desktop device pixels.
inline const QString regionMimeType = QStringLiteral("application/x-veldra-region");

// Reads the rectangle from the clipboard and keeps it; nothing when the
// clipboard holds none.
void rememberRegionFromClipboard();
// The rectangle kept; nullopt before the first capture.
std::optional<QRect> lastRegion();
// Parses "x,y,width,height"; nullopt for anything else or an empty rectangle.
std::optional<QRect> parseRegion(const QByteArray& text);

// The rectangle grabbed again from the screen as it is now, at the pixels the
// capture dialog gives it (a screen's own), through the session's screen source (the X root, or the
// screenshot portal on Wayland).
struct RegionShot {
    QImage picture; // null when it cannot be taken; then `error` says why
    QString error;
};
// Calls `done` with it, before returning or later from the event loop, as
// `source` answers; never once the source is gone, which `done` may do.
void grabRegion(screenSource::ScreenSource& source, const QRect& region,
                std::function<void(const RegionShot&)> done);

} // namespace recognizer
