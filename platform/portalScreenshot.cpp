#include "platform/portalScreenshot.h"

#include "platform/localFiles.h"
#include "platform/portalMessages.h"

#include <QBuffer>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

namespace screenSource {

namespace {

// Built at run time, never as QStringLiteral: see the library's rules.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

QString portalService() {
    return latin("org.freedesktop.portal.Desktop");
}

// A picture written more than this long before the request is not ours.
constexpr qint64 staleSlackMs = 2000;

bool inTemporaryFolder(const QString& path) {
    const QString folder = QFileInfo(path).canonicalPath();
    for (const QString& temp : {QDir::tempPath(), latin("/tmp"), latin("/var/tmp")})
        if (!folder.isEmpty() && folder == QFileInfo(temp).canonicalFilePath())
            return true;
    return false;
}

// A picture of the desktop has at most the desktop's pixels at a scale of 4;
// a larger one is refused from its header, before gigabytes are decoded.
qint64 largestPicture() {
    qint64 area = 0;
    for (const QScreen* screen : QGuiApplication::screens())
        area += qint64(screen->geometry().width()) * screen->geometry().height();
    return qMax<qint64>(area, 1920 * 1080) * 16;
}

// The portal's file is opened as any file from outside: a regular file only
// (a FIFO would hold the program), its size bounded before it is read and
// its picture size before it is decoded.
QImage readBounded(const QString& path, QString* cause) {
    QByteArray bytes;
    try {
        bytes = localFiles::readFile(QFile::encodeName(path), 1LL << 30);
    } catch (const localFiles::Failure& e) {
        *cause = QString::fromStdString(e.what());
        return QImage();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *cause = reader.errorString();
        return QImage();
    }
    if (qint64(size.width()) * size.height() > largestPicture()) {
        *cause = QString::fromUtf8("图片太大：%1 × %2").arg(size.width()).arg(size.height());
        return QImage();
    }
    QImage picture;
    if (!reader.read(&picture))
        *cause = reader.errorString();
    return picture;
}

} // namespace

PortalScreenshot::PortalScreenshot()
    : m_bus(QDBusConnection::sessionBus()) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PortalScreenshot::timedOut);
}

PortalScreenshot::~PortalScreenshot() {
    for (const QString& path : m_listened)
        m_bus.disconnect(portalService(), path, latin("org.freedesktop.portal.Request"),
                         latin("Response"), this, SLOT(responded(uint, QVariantMap)));
}

bool PortalScreenshot::listen(const QString& path) {
    if (m_listened.contains(path))
        return true;
    if (!m_bus.connect(portalService(), path, latin("org.freedesktop.portal.Request"),
                       latin("Response"), this, SLOT(responded(uint, QVariantMap))))
        return false;
    m_listened << path;
    return true;
}

void PortalScreenshot::start(int timeoutMs, ShotDone done) {
    m_done = std::move(done);
    m_started = QDateTime::currentDateTimeUtc();
    if (!m_bus.isConnected())
        return finish(portalMessages::noService(m_bus.lastError().message()));

    // The answer may come before the call's reply: listen on the path the
    // portal will use before calling.
    const QString token = latin("veldra%1").arg(QRandomGenerator::global()->generate());
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_handle = latin("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    if (!listen(m_handle))
        return finish(portalMessages::noService(m_bus.lastError().message()));

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService(), latin("/org/freedesktop/portal/desktop"),
        latin("org.freedesktop.portal.Screenshot"), latin("Screenshot"));
    QVariantMap options;
    options.insert(latin("handle_token"), token);
    options.insert(latin("interactive"), false);
    call << QString() << options;
    m_deadline.start(timeoutMs);
    if (!m_bus.callWithCallback(call, this, SLOT(replied()), SLOT(callFailed(QDBusError)),
                                timeoutMs))
        finish(portalMessages::noService(m_bus.lastError().message()));
}

// Portals since 0.9 answer on the path built from handle_token, which is
// listened to already; the reply itself carries nothing else we need.
void PortalScreenshot::replied() {}

void PortalScreenshot::callFailed(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        finish(portalMessages::noService(error.message()));
        break;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        timedOut();
        break;
    default:
        finish(portalMessages::failed(error.name() + QLatin1String(": ") + error.message()));
    }
}

void PortalScreenshot::responded(uint code, const QVariantMap& results) {
    if (m_finished)
        return;
    if (code == 0)
        readPicture(results);
    else if (code == 1)
        finish(portalMessages::cancelled());
    else
        finish(portalMessages::failed(QString()));
}

void PortalScreenshot::readPicture(const QVariantMap& results) {
    const QString uri = results.value(latin("uri")).toString();
    const QUrl url(uri);
    if (!url.isLocalFile()) {
        finish(portalMessages::notAFile(uri));
        return;
    }
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.exists() && info.lastModified().toUTC().msecsTo(m_started) > staleSlackMs) {
        finish(portalMessages::stale(path));
        return;
    }
    QString cause;
    QImage picture = readBounded(path, &cause);
    // A picture in a temporary folder was made for us alone.
    if (info.isFile() && inTemporaryFolder(path))
        QFile::remove(path);
    if (picture.isNull()) {
        finish(portalMessages::unreadable(path, cause));
        return;
    }
    m_shot.picture = picture.convertToFormat(QImage::Format_RGB32);
    finish(QString());
}

void PortalScreenshot::timedOut() {
    if (m_finished)
        return;
    // Withdraws a permission question the user may still see.
    m_bus.send(QDBusMessage::createMethodCall(
        portalService(), m_handle, latin("org.freedesktop.portal.Request"), latin("Close")));
    finish(portalMessages::noAnswer((m_deadline.interval() + 999) / 1000));
}

void PortalScreenshot::finish(const QString& error) {
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    if (!error.isEmpty())
        m_shot = Shot{QImage(), error};
    // Last: `done` may destroy this object.
    const ShotDone done = std::move(m_done);
    const Shot shot = m_shot;
    if (done)
        done(shot);
}

} // namespace screenSource
