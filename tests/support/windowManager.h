#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

namespace testSupport {

// Window ids in a root property of the window manager, in its order.
inline QList<WId> rootWindows(const char* property) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)});
    if (!xprop.waitForFinished(10000))
        return {};
    QList<WId> ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(out);
    while (it.hasNext())
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// A real window manager (openbox) on the test's display, where stacking and
// focus matter: it decides them, as on a desktop.
class WindowManager {
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Started and managing the screen.
    bool start() {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        return m_process.waitForStarted(10000) &&
               QTest::qWaitFor([] { return !rootWindows("_NET_SUPPORTING_WM_CHECK").isEmpty(); },
                               20000);
    }

private:
    QProcess m_process;
};

} // namespace testSupport
