#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace testSupport {

// Starts a D-Bus session bus of this test's own (in its temporary folder,
// so call after isolate()) and points the session-bus
// address at it; the bus ends with the test. Call before anything touches
// D-Bus (before the application object). Returns false when it cannot start.
// `serviceFolder`: the only place the bus looks for .service files to start
// a name on demand; none when empty.
inline bool startPrivateBus(const QByteArray& serviceFolder = QByteArray()) {
    static pid_t pid = 0;
    if (pid)
        return true;
    // No service folders: nothing of this machine's (a real portal) is
    // started on demand behind the test's back.
    static const QByteArray config = QDir::tempPath().toLocal8Bit() + "/veldra-test-bus.conf";
    QFile file(QString::fromLocal8Bit(config));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>" +
                   (serviceFolder.isEmpty() ? QByteArray()
                                            : "<servicedir>" + serviceFolder + "</servicedir>") +
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n") < 0)
        return false;
    file.close();
    FILE* out = popen(
        ("dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=" + config).constData(),
        "r");
    if (!out)
        return false;
    char address[512] = {};
    char pidText[32] = {};
    const bool read =
        std::fgets(address, sizeof address, out) && std::fgets(pidText, sizeof pidText, out);
    pclose(out);
    if (!read)
        return false;
    pid = static_cast<pid_t>(std::atol(pidText));
    std::atexit([] { kill(pid, SIGTERM); });
    setenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed().constData(), 1);
    return pid > 0;
}

} // namespace testSupport
