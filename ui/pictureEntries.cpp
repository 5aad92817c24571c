// The pictures the user hands over on purpose: the clipboard's, a file from
// the file dialog or the command line, a file or picture dropped on the window.
#include "ui/mainPanel.h"

#include "recognizer/pictureInput.h"
#include "recognizer/screenshot.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <optional>

namespace {

// The local path of a dropped file as the bytes it is: a name that is not
// valid UTF-8 arrives percent-encoded and would not survive a QString.
std::optional<QByteArray> localPathBytes(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

} // namespace

void App::recognizeClipboard() {
    if (m_busy)
        return;
    std::optional<QImage> picture;
    try {
        picture = recognizer::grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        refusePicture(e.message());
        return;
    }
    if (!picture) {
        statusBar()->showMessage(QStringLiteral("剪贴板上没有图片"));
        return;
    }
    beginOperation(QStringLiteral("正在识别剪贴板图片……"));
    recognizeNow(*picture);
}

void App::openPicture() {
    if (m_busy)
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开图片"), QString(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.pbm *.pgm "
                       "*.ppm);;所有文件 (*)"));
    if (!path.isEmpty())
        recognizeFile(path);
}

void App::recognizeFile(const QString& path) {
    recognizeFileBytes(QFile::encodeName(path));
}

void App::recognizeFileBytes(const QByteArray& nativePath) {
    if (m_busy)
        return;
    QImage picture;
    try {
        picture = pictureInput::readFile(nativePath);
    } catch (const pictureInput::Refused& e) {
        refusePicture(e.message());
        return;
    }
    beginOperation(QStringLiteral("正在识别图片……"));
    recognizeNow(picture);
}

bool App::acceptsDrop(const QMimeData* data) const {
    if (m_busy || !data)
        return false;
    if (data->hasImage())
        return true;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

void App::dropPicture(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        if (const std::optional<QByteArray> path = localPathBytes(url)) {
            recognizeFileBytes(*path);
            return;
        }
    }
    QImage picture;
    try {
        picture = pictureInput::fromMimeData(*data);
    } catch (const pictureInput::Refused& e) {
        refusePicture(e.message());
        return;
    }
    if (picture.isNull()) {
        statusBar()->showMessage(QStringLiteral("拖入的内容不是图片"));
        return;
    }
    beginOperation(QStringLiteral("正在识别拖入的图片……"));
    recognizeNow(picture);
}

void App::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData()))
        return;
    event->acceptProposedAction();
    // The drag source waits for the drop to end; recognise after it has.
    auto* copy = new QMimeData;
    for (const QString& format : event->mimeData()->formats())
        copy->setData(format, event->mimeData()->data(format));
    if (event->mimeData()->hasImage())
        copy->setImageData(event->mimeData()->imageData());
    QMetaObject::invokeMethod(
        this,
        [this, copy] {
            dropPicture(copy);
            delete copy;
        },
        Qt::QueuedConnection);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    // The text areas would take a dropped file as its name; a picture goes to us.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (acceptsDrop(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (acceptsDrop(drop->mimeData())) {
            dropEvent(drop);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
