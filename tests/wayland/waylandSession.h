#pragma once

// What the tests in the headless Wayland session share: a temporary folder
// the session's user can read (the build folder may be closed to it), the
// session itself (waylandSession.sh) and running commands in it as its user.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace waylandSession {

constexpr QFileDevice::Permissions openToAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// A folder under /tmp with bin/ for the programs and out/, where the
// session's user may write.
class Folder {
public:
    Folder()
        : m_dir(QStringLiteral("/tmp/veldra-wayland-XXXXXX")) {
        m_valid = m_dir.isValid() && QDir().mkpath(bin()) && QDir().mkpath(out()) &&
                  QFile::setPermissions(m_dir.path(), openToAll) &&
                  QFile::setPermissions(bin(), openToAll) &&
                  QFile::setPermissions(out(), openToAll | QFileDevice::WriteGroup |
                                                   QFileDevice::WriteOther);
    }
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString bin() const { return filePath(QStringLiteral("bin")); }
    QString out() const { return filePath(QStringLiteral("out")); }

    // Copies `from` (a link: what it points at) to `to` inside the folder,
    // readable (and runnable) by everyone, making the folders on the way.
    bool install(const QString& from, const QString& to) const {
        const QString source = QFileInfo(from).canonicalFilePath();
        const QString folder = QFileInfo(to).absolutePath();
        if (source.isEmpty() || !QDir().mkpath(folder) || !QFile::copy(source, to))
            return false;
        for (QString f = folder; f.startsWith(path()); f = QFileInfo(f).absolutePath())
            QFile::setPermissions(f, openToAll);
        return QFile::setPermissions(to, openToAll);
    }
    bool installInBin(const QString& from) const {
        return install(from, bin() + QLatin1Char('/') + QFileInfo(from).fileName());
    }
    // Saves a picture for the session to show; its path, empty on failure.
    QString save(const QImage& picture, const QString& name) const {
        const QString file = filePath(name);
        if (!picture.save(file) || !QFile::setPermissions(file, openToAll))
            return QString();
        return file;
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// The session runs in a process group of its own, which goes as a whole.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        const qint64 pid = m_process.processId();
        if (pid <= 0)
            return;
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(8000)) {
            ::kill(-pid_t(pid), SIGKILL);
            m_process.waitForFinished(3000);
        }
    }

    // Starts waylandSession.sh in `folder` with `arguments` (SCALE
    // WALLPAPER ...) and waits for it to be ready; empty, or what went wrong.
    QString start(const QString& script, const Folder& folder, const QStringList& arguments) {
        m_out = folder.out();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("setsid"),
                        QStringList{QStringLiteral("bash"), script, folder.path()} + arguments);
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 30000 &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(200);
        const QString said = QString::fromLatin1(m_process.readLine()).trimmed();
        if (said != QLatin1String("ready"))
            return QStringLiteral("the session did not start: ") + said;

        QFile envFile(folder.filePath(QStringLiteral("session.env")));
        if (!envFile.open(QIODevice::ReadOnly))
            return QStringLiteral("no session.env");
        m_environment =
            QStringList{QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8")};
        for (const QByteArray& line : envFile.readAll().split('\n')) {
            if (line.startsWith("USER="))
                m_user = QString::fromLocal8Bit(line.mid(5));
            else if (line.startsWith("HOME="))
                m_home = QString::fromLocal8Bit(line.mid(5));
            if (!line.isEmpty())
                m_environment << QString::fromLocal8Bit(line);
        }
        // Sanitizer builds need their options in the clean environment too.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(keep))
                m_environment << QString::fromLatin1(keep) + QLatin1Char('=') +
                                     qEnvironmentVariable(keep);
        return QString();
    }

    QString user() const { return m_user; }
    // A fresh home of the session's user's own, which only it can write.
    QString home() const { return m_home; }

    // How to run `command` (its first words may be VARIABLE=value) as the
    // session's user, in a clean environment with the session's variables.
    QStringList inSession(const QStringList& command) const {
        QStringList args;
        if (::getuid() == 0 && m_user != QLatin1String("root"))
            args << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + m_user
                 << QStringLiteral("--regid=") + m_user << QStringLiteral("--init-groups");
        args << QStringLiteral("env") << QStringLiteral("-i") << m_environment << command;
        return args;
    }
    void start(QProcess& process, const QStringList& command) const {
        QStringList args = inSession(command);
        process.start(args.takeFirst(), args);
    }
    // Runs `command` to its end (within 30 seconds); its exit status, -1
    // when it did not end.
    int run(const QStringList& command) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        start(process, command);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(3000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // What `command` writes to its standard output (within 30 seconds).
    QByteArray output(const QStringList& command) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start(process, command);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(3000);
        }
        return process.readAllStandardOutput();
    }

    // The compositor's own picture of the outputs (grim), written to
    // `name` in the folder's out/; null when it failed.
    QImage screenshot(const QString& name = QStringLiteral("shot.png")) const {
        const QString file = m_out + QLatin1Char('/') + name;
        QFile::remove(file);
        if (run({QStringLiteral("grim"), file}) != 0)
            return QImage();
        return QImage(file);
    }

    // Hands files the test made in the home to the session's user.
    bool giveToUser(const QString& path) const {
        if (::getuid() != 0 || m_user == QLatin1String("root"))
            return true;
        const passwd* account = ::getpwnam(m_user.toLocal8Bit().constData());
        if (!account)
            return false;
        bool ok =
            ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = ::chown(QFile::encodeName(it.next()).constData(), account->pw_uid,
                         account->pw_gid) == 0 &&
                 ok;
        return ok;
    }

private:
    QProcess m_process;
    QString m_user;
    QString m_home;
    QString m_out;
    QStringList m_environment;
};

} // namespace waylandSession
