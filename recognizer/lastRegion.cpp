#include "recognizer/lastRegion.h"

#include "capture/desktopGrab.h"
#include "capture/regionPicture.h"
#include "settings/ini.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>

namespace recognizer {

namespace {

const QString regionKey = QStringLiteral("capture/lastRegion");
std::optional<QRect> remembered; // this run's, also when the settings cannot be written

} // namespace

// "10,20,300,200" gives a rectangle at 10,20 of size 300×200; spaces around the numbers are
// allowed, and x and y may be negative.
std::optional<QRect> parseRegion(const QByteArray& text) {
    const QList<QByteArray> parts = text.trimmed().split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect rect(v[0], v[1], v[2], v[3]);
    // Refuses a width or height of zero or less.
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

void rememberRegionFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(regionMimeType))
        return;
    const std::optional<QRect> region = parseRegion(data->data(regionMimeType));
    // Unusable text leaves the earlier region in place.
    if (!region)
        return;
    // Set before the settings are written, so a failed write does not lose it.
    remembered = region;
    try {
        ini::setValue(regionKey, QStringLiteral("%1,%2,%3,%4")
                                     .arg(region->x())
                                     .arg(region->y())
                                     .arg(region->width())
                                     .arg(region->height()));
    } catch (const std::exception&) {
        // Not kept for the next run; this run still has it.
    }
}

std::optional<QRect> lastRegion() {
    if (remembered)
        return remembered;
    try {
        // A stored text that is not four numbers, an empty one included, gives nullopt.
        return parseRegion(ini::getValue(regionKey).toLatin1());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

RegionShot cut(const capture::Desktop& desktop, const QRect& region) {
    RegionShot shot;
    if (desktop.picture.isNull()) {
        shot.error = desktop.error.isEmpty() ? QStringLiteral("无法截取屏幕画面") : desktop.error;
        return shot;
    }
    // The screens may have changed since (one unplugged, another resolution).
    bool onAScreen = false;
    for (const capture::ScreenMap& s : desktop.screens)
        onAScreen = onAScreen || s.deviceRect().intersects(region);
    if (!onAScreen) {
        shot.error = QStringLiteral("上次的区域（位置 %1,%2，大小 %3×%4）已不在任何屏幕上，"
                                    "请重新截图识别。")
                         .arg(region.x())
                         .arg(region.y())
                         .arg(region.width())
                         .arg(region.height());
        return shot;
    }
    shot.picture = capture::regionPicture(desktop.picture, desktop.bounds, desktop.screens, region);
    return shot;
}

} // namespace

void grabRegion(screenSource::ScreenSource& source, const QRect& region,
                std::function<void(const RegionShot&)> done) {
    capture::grabDesktop(source, [region, done = std::move(done)](const capture::Desktop& desktop) {
        done(cut(desktop, region));
    });
}

} // namespace recognizer
