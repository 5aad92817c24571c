// Test double of the capture library, built as libcapture.so beside the test
// programs so the real loader finds it in the program's own folder.
//
// ShowDlg puts a picture of the size named by VELDRA_FAKE_PICTURE
// ("WIDTHxHEIGHT") on the clipboard, or leaves the clipboard untouched when the
// variable is empty, as the real dialog does when the user cancels. Each call
// adds one to VELDRA_FAKE_CAPTURE_CALLS, since the library itself is unloaded
// after every call, and VELDRA_FAKE_CAPTURE_SAW records how many of the
// program's windows were visible while the dialog ran. VELDRA_FAKE_CAPTURE_ANSWER,
// when set, is answered as it stands and the clipboard left alone (0: the user
// cancelled, -1: the dialog cannot run). VELDRA_FAKE_PICTURE_FILE names a
// picture file to put there instead of the drawn one. With VELDRA_FAKE_CAPTURE_LOG set, each
// call also adds a line to that file, so a test can count the captures of
// another process.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QWindow>

extern "C" __attribute__((visibility("default"))) int ShowDlg() {
    const int calls = qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");
    qputenv("VELDRA_FAKE_CAPTURE_CALLS", QByteArray::number(calls + 1));
    if (const QString log = qEnvironmentVariable("VELDRA_FAKE_CAPTURE_LOG"); !log.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::Append))
            file.write("capture\n");
    }
    int visible = 0;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        visible += window->isVisible() ? 1 : 0;
    qputenv("VELDRA_FAKE_CAPTURE_SAW", QByteArray::number(visible));

    if (qEnvironmentVariableIsSet("VELDRA_FAKE_CAPTURE_ANSWER"))
        return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_ANSWER");
    QImage picture;
    if (qEnvironmentVariableIsSet("VELDRA_FAKE_PICTURE_FILE")) {
        picture.load(QString::fromLocal8Bit(qgetenv("VELDRA_FAKE_PICTURE_FILE")));
    } else {
        const QList<QByteArray> size = qgetenv("VELDRA_FAKE_PICTURE").split('x');
        if (size.size() != 2)
            return 0;
        picture = QImage(size[0].toInt(), size[1].toInt(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.fillRect(picture.width() / 4, picture.height() / 4, picture.width() / 2,
                         picture.height() / 2, Qt::black);
    }
    if (picture.isNull())
        return 0;
    // VELDRA_FAKE_REGION ("x,y,w,h") goes beside the picture, as the real
    // library leaves the accepted rectangle.
    auto* data = new QMimeData;
    data->setImageData(picture);
    if (qEnvironmentVariableIsSet("VELDRA_FAKE_REGION"))
        // Not a literal: its text would go with the unloaded library.
        data->setData(QString::fromLatin1("application/x-veldra-region"),
                      qgetenv("VELDRA_FAKE_REGION"));
    QGuiApplication::clipboard()->setMimeData(data);
    return 1;
}
