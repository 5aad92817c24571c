/*
 * Carries one picture through a temporary JPEG: taken from the clipboard, saved, measured, read
 * back as bytes and deleted. The steps share no object, only the path from screenshotPath(), so a
 * save must come before measuring or reading, and a second save replaces the first. Clearing stale
 * folders stands apart from that sequence; it recognises them by the name makePrivateFolder()
 * builds.
 */
#include "recognizer/screenshot.h"

#include "platform/localFiles.h"
#include "recognizer/pictureInput.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace recognizer {

namespace {

constexpr int minimumSide = 15;

std::runtime_error failure(const QString& what) {
    return std::runtime_error(what.toStdString());
}

// In order of preference for creating the folder. The clean-up walks the same list in full,
// because an earlier run may have had to use the fallback.
QStringList folderBases() {
    QStringList bases;
    // Not Qt's lookup: it warns on every run outside a desktop session.
    const QString runtime = localFiles::runtimeFolder();
    if (!runtime.isEmpty())
        bases << runtime;
    bases << QDir::tempPath();
    return bases;
}

// The per-process folder; QTemporaryDir creates it 0700 (mkdtemp) and removes
// it with its content when the program ends. Its name carries our process id,
// so a later start can tell a folder left by a killed run.
std::unique_ptr<QTemporaryDir> makePrivateFolder() {
    std::unique_ptr<QTemporaryDir> folder;
    // QTemporaryDir replaces the six X with random characters. The pattern in removeStaleFolders()
    // must keep matching this form.
    const QString name =
        QStringLiteral("/veldra-%1-XXXXXX").arg(QCoreApplication::applicationPid());
    // The list always ends with the temp path, so the result is never null, but it can be invalid
    // when every base failed; the caller has to test isValid().
    for (const QString& base : folderBases()) {
        folder = std::make_unique<QTemporaryDir>(base + name);
        if (folder->isValid())
            break;
    }
    return folder;
}

} // namespace

const QString& screenshotPath() {
    // Initialised once, even if several threads ask together. The outcome holds for the whole
    // process: a failed creation is not tried again.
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
        throw failure(QStringLiteral("无法打开 %1：%2").arg(filePath, file.errorString()));
    QByteArray content = file.readAll();
    // readAll() returns whatever it got before an error, so only this test tells a broken read
    // from a short or empty file.
    if (file.error() != QFileDevice::NoError)
        throw failure(QStringLiteral("无法读取 %1：%2").arg(filePath, file.errorString()));
    return content;
}

std::optional<QImage> grabClipboardPicture() {
    QImage picture;
    try {
        // The clipboard belongs to QGuiApplication; a program running with only a QCoreApplication
        // has none to ask.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data)
            return std::nullopt;
        picture = pictureInput::fromMimeData(*data);
    } catch (const pictureInput::Refused&) {
        // Passed on so that the caller can show its message; any other exception counts as "no
        // picture" below.
        throw;
    } catch (...) {
        return std::nullopt;
    }
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

void saveScreenshot(const QImage& picture) {
    if (picture.isNull())
        throw failure(QStringLiteral("没有可保存的图片"));
    QByteArray jpeg;
    // Encoded in memory first, so a failed encoding leaves the file on disk untouched.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    if (!writer.write(picture))
        throw failure(QStringLiteral("无法把截图编码为 JPEG：%1").arg(writer.errorString()));
    try {
        localFiles::writePrivateFile(screenshotPath(), jpeg);
    } catch (const localFiles::Failure& e) {
        throw failure(QString::fromStdString(e.what()));
    }
}

// An exception part-way ends the sweep quietly, and the folders removed until then still count.
int removeStaleFolders() noexcept {
    int removed = 0;
    try {
        // "veldra-4182-aB3xYz" matches and yields 4182 as the process id.
        static const QRegularExpression pattern(QStringLiteral("^veldra-(\\d+)-[A-Za-z0-9]{6}$"));
        const uint me = localFiles::currentUserId();
        const qint64 ownPid = QCoreApplication::applicationPid();
        for (const QString& base : folderBases()) {
            const QFileInfoList entries =
                QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QFileInfo& entry : entries) {
                const QRegularExpressionMatch match = pattern.match(entry.fileName());
                if (!match.hasMatch() || entry.isSymLink() || entry.ownerId() != me)
                    continue;
                const qint64 pid = match.captured(1).toLongLong();
                // Another running copy keeps its folder. So does a dead one whose id now belongs
                // to an unrelated process, until a later start finds that id free.
                if (pid == ownPid || localFiles::processExists(pid))
                    continue;
                if (QDir(entry.absoluteFilePath()).removeRecursively())
                    ++removed;
            }
        }
    } catch (...) {
    }
    return removed;
}

QSize measureScreenshot() {
    QSize size;
    {
        QImageReader reader(screenshotPath());
        // A default QSize is invalid, so a file that cannot be read and one whose header gives no
        // size both end in the throw below.
        if (reader.canRead())
            size = reader.size();
        if (!size.isValid())
            throw failure(QStringLiteral("无法打开截图文件 %1：%2")
                              .arg(screenshotPath(), reader.errorString()));
    } // the reader and its file are closed here
    return size;
}

bool isTooSmall(const QSize& size) {
    // 15 × 400 is too small, 16 × 16 is not.
    return size.width() <= minimumSide || size.height() <= minimumSide;
}

// recognizePicture() calls this from a destructor, possibly while another exception is unwinding,
// so nothing may escape.
void removeScreenshot() noexcept {
    try {
        QFile::remove(screenshotPath());
    } catch (...) {
    }
}

} // namespace recognizer
