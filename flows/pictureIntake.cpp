/*
 * Gets a picture from the clipboard, a named file or a drop and answers by signal: `picture` with
 * the status line to show, `refused` with a reason, or `status` when there was nothing to take. A
 * clipboard read goes either through a worker that asks the owning program or straight through Qt.
 * A drop is copied first and handled later from the event loop, and a local file in it takes the
 * same path as a named file. The gate is only asked whether it is busy; no operation is begun on
 * it here.
 */
#include "flows/pictureIntake.h"

#include "core/offThread.h"
#include "core/operation.h"
#include "flows/operationGate.h"
#include "platform/clipboardSource.h"
#include "recognizer/pictureInput.h"
#include "recognizer/screenshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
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
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and decoding then
    // restores the raw bytes: "%FF" becomes the single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The picture types asked of the clipboard's owner, PNG first: lossless and
// what screenshot tools offer.
QStringList pictureTypes() {
    QStringList types{QStringLiteral("image/png")};
    // PNG already heads the list, so the contains() test keeps it from being listed twice.
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        if (type.startsWith("image/") && !types.contains(QLatin1String(type)))
            types << QString::fromLatin1(type);
    return types;
}

} // namespace

PictureIntake::PictureIntake(const OperationGate& gate, QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_clipboardReader(std::make_unique<OffThread>()) {}

PictureIntake::~PictureIntake() = default;

void PictureIntake::setClipboardLimit(int ms) {
    m_clipboardLimitMs = ms;
}

void PictureIntake::clipboard() {
    // An owner read does not hold the gate, so the reader is asked separately; a second request
    // during one is dropped without a message.
    if (m_gate.busy() || m_clipboardReader->running())
        return;
    const QClipboard* board = QGuiApplication::clipboard();
    if (clipboardSource::readsOffThread() && board && !board->ownsClipboard())
        clipboardFromOwner();
    else
        clipboardThroughQt();
}

void PictureIntake::clipboardFromOwner() {
    // Shared by both lambdas: the worker fills the offer and the completion reads it. Types and
    // limit are copied, so the worker touches no member of this object.
    auto offer = std::make_shared<clipboardSource::Offer>();
    const QStringList types = pictureTypes();
    const int limit = m_clipboardLimitMs;
    emit status(QStringLiteral("正在读取剪贴板……"));
    // Bound to an operation of its own: the intake's end (a quit) cancels it.
    m_clipboardReader->start(
        std::make_shared<core::Operation>(),
        [offer, types, limit] {
            *offer = clipboardSource::fetchPicture(types, limit, pictureInput::maximumFileBytes);
        },
        [this, offer](const std::exception_ptr& failure) {
            if (failure) {
                emit refused(QStringLiteral("无法读取剪贴板图片（%1）").arg(failureText(failure)));
                return;
            }
            takeOffer(*offer);
        });
}

void PictureIntake::takeOffer(const clipboardSource::Offer& offer) {
    using Outcome = clipboardSource::Offer::Outcome;
    // A capture started while the owner was being asked has the window now.
    if (m_gate.busy())
        return;
    switch (offer.outcome) {
    case Outcome::none:
        emit status(QStringLiteral("剪贴板上没有图片"));
        return;
    case Outcome::silent:
        // Rounds up to whole seconds: the default 15000 ms gives 15, 1500 ms gives 2, and a limit
        // of 1 ms gives 1 instead of 0.
        emit status(QStringLiteral("剪贴板上的内容没有读到：提供它的程序 %1 秒内没有应答")
                        .arg((m_clipboardLimitMs + 999) / 1000));
        return;
    case Outcome::tooLarge:
        emit refused(QStringLiteral("剪贴板图片太大：超过 %1 MB（%2）")
                         .arg(pictureInput::maximumFileBytes >> 20)
                         .arg(offer.type));
        return;
    case Outcome::failed:
        emit refused(QStringLiteral("无法读取剪贴板图片（%1）").arg(offer.problem));
        return;
    case Outcome::picture:
        break;
    }
    QImage taken;
    // The bytes are still undecoded, so a picture that was fetched in full can be refused here all
    // the same.
    try {
        taken = pictureInput::decode(offer.bytes, QStringLiteral("剪贴板图片"));
    } catch (const pictureInput::Refused& e) {
        emit refused(e.message());
        return;
    }
    emit picture(taken, QStringLiteral("正在识别剪贴板图片……"));
}

void PictureIntake::clipboardThroughQt() {
    std::optional<QImage> taken;
    // Two different misses: an exception means there was a picture that cannot be taken, an empty
    // optional that there was none.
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

// Judges by kind alone: a local URL passes whatever the file holds, and a file that is no picture
// is refused only when it is read.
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

void PictureIntake::dropLater(const QMimeData& data) {
    // The drag's data must not be used after the drop returns, hence a full copy. The image is set
    // separately, as an object and not as bytes.
    auto copy = std::make_shared<QMimeData>();
    for (const QString& format : data.formats())
        copy->setData(format, data.data(format));
    if (data.hasImage())
        copy->setImageData(data.imageData());
    // With `this` as context, the queued call is discarded if the intake is destroyed first; the
    // lambda keeps the copy alive until then.
    QMetaObject::invokeMethod(
        this, [this, copy] { drop(*copy); }, Qt::QueuedConnection);
}

void PictureIntake::drop(const QMimeData& data) {
    // The first local file wins, even over picture data in the same drop; further files are
    // ignored, and URLs that are not local are passed over.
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
