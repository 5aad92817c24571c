#include "recognizer/screenshot.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace recognizer {

namespace {

constexpr int minimumSide = 15;

std::runtime_error failure(const QString& what) {
    return std::runtime_error(what.toLocal8Bit().toStdString());
}

// The per-process folder; QTemporaryDir creates it 0700 (mkdtemp) and removes
// it with its content when the program ends.
std::unique_ptr<QTemporaryDir> makePrivateFolder() {
    QStringList bases;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        bases << runtime;
    bases << QDir::tempPath();
    std::unique_ptr<QTemporaryDir> folder;
    for (const QString& base : bases) {
        folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/veldra-XXXXXX"));
        if (folder->isValid())
            break;
    }
    return folder;
}

} // namespace

const QString& screenshotPath() {
    static const std::unique_ptr<QTemporaryDir> folder = makePrivateFolder();
    // A folder that could not be made yields a path whose save fails, which
    // the recognition reports as a failed save.
    static const QString path =
        (folder->isValid() ? folder->path()
                           : QDir::tempPath() + QStringLiteral("/veldra-unavailable")) +
        QStringLiteral("/screenshot.jpg");
    return path;
}

QByteArray getFileContent(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("cannot open %1: %2").arg(filePath, file.errorString()));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()));
    return content;
}

std::optional<QImage> grabClipboardPicture() {
    try {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data || !data->hasImage())
            return std::nullopt;
        QImage picture = clipboard->image();
        if (picture.isNull())
            return std::nullopt;
        return picture;
    } catch (...) {
        return std::nullopt;
    }
}

void saveScreenshot(const QImage& picture) {
    if (picture.isNull())
        throw failure(QStringLiteral("no picture to save"));
    QImageWriter writer(screenshotPath(), "jpg");
    if (!writer.write(picture))
        throw failure(
            QStringLiteral("cannot save %1: %2").arg(screenshotPath(), writer.errorString()));
}

QSize measureScreenshot() {
    QSize size;
    {
        QImageReader reader(screenshotPath());
        if (reader.canRead())
            size = reader.size();
        if (!size.isValid())
            throw failure(
                QStringLiteral("cannot open %1: %2").arg(screenshotPath(), reader.errorString()));
    } // the reader and its file are closed here
    return size;
}

bool isTooSmall(const QSize& size) {
    return size.width() <= minimumSide || size.height() <= minimumSide;
}

void removeScreenshot() noexcept {
    try {
        QFile::remove(screenshotPath());
    } catch (...) {
    }
}

} // namespace recognizer
