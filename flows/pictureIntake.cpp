/*
 * Turns the clipboard, a file or a drop into one `picture` signal, or into `refused` or `status`
 * when there is none to give. A drop is handled in two steps: dropLater() copies the data and
 * returns, then drop() runs from the event loop and prefers a local file to image data.
 */
#include "flows/pictureIntake.h"

#include "flows/operationGate.h"
#include "recognizer/pictureInput.h"
#include "recognizer/screenshot.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

// The local path of a dropped file as the bytes it is: a name that is not
// valid UTF-8 arrives percent-encoded and would not survive a QString.
std::optional<QByteArray> localPathBytes(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and decoding gives back
    // the raw bytes: "%FF" becomes the single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

} // namespace

PictureIntake::PictureIntake(const OperationGate& gate, QObject* parent)
    : QObject(parent)
    , m_gate(gate) {}

PictureIntake::~PictureIntake() = default;

void PictureIntake::clipboard() {
    if (m_gate.busy())
        return;
    std::optional<QImage> taken;
    try {
        taken = recognizer::grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        emit refused(e.message());
        return;
    }
    if (!taken) {
        emit status(QStringLiteral("剪贴板上没有图片"));
        return;
    }
    emit picture(*taken, QStringLiteral("正在识别剪贴板图片……"));
}

void PictureIntake::file(const QByteArray& nativePath) {
    if (m_gate.busy())
        return;
    QImage taken;
    try {
        taken = pictureInput::readFile(nativePath);
    } catch (const pictureInput::Refused& e) {
        emit refused(e.message());
        return;
    }
    emit picture(taken, QStringLiteral("正在识别图片……"));
}

bool PictureIntake::accepts(const QMimeData* data) const {
    if (m_gate.busy() || !data)
        return false;
    if (data->hasImage())
        return true;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

// The drag's data may be gone once the drop event returns, so the queued call owns a copy. Image
// data is copied separately, since it may not be among the listed formats.
void PictureIntake::dropLater(const QMimeData& data) {
    auto copy = std::make_shared<QMimeData>();
    for (const QString& format : data.formats())
        copy->setData(format, data.data(format));
    if (data.hasImage())
        copy->setImageData(data.imageData());
    QMetaObject::invokeMethod(
        this, [this, copy] { drop(*copy); }, Qt::QueuedConnection);
}

void PictureIntake::drop(const QMimeData& data) {
    // The first local file wins and further ones are ignored. A web link is skipped, so a picture
    // dragged from a browser is taken from its image data below.
    for (const QUrl& url : data.urls()) {
        if (const std::optional<QByteArray> path = localPathBytes(url)) {
            file(*path);
            return;
        }
    }
    QImage taken;
    try {
        taken = pictureInput::fromMimeData(data);
    } catch (const pictureInput::Refused& e) {
        emit refused(e.message());
        return;
    }
    if (taken.isNull()) {
        emit status(QStringLiteral("拖入的内容不是图片"));
        return;
    }
    emit picture(taken, QStringLiteral("正在识别拖入的图片……"));
}
