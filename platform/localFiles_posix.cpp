#include "platform/localFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace localFiles {

// Linked into the capture library, which is unloaded after each capture:
// texts are made at run time, never QStringLiteral (whose data would go
// with the library; tests/capture/tst_captureDialog checks).

namespace {

QString reasonFor(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return QString::fromUtf8("磁盘空间已满");
    if (error == EFBIG)
        return QString::fromUtf8("文件大小超出系统限制");
    if (error == EACCES || error == EPERM)
        return QString::fromUtf8("没有访问权限");
    if (error == ENOENT)
        return QString::fromUtf8("文件不存在");
    if (error == ELOOP)
        return QString::fromUtf8("符号链接太多（可能绕成了圈）");
    if (error == ENOTDIR)
        return QString::fromUtf8("路径中有一段不是文件夹");
    if (error == ENAMETOOLONG)
        return QString::fromUtf8("路径太长");
    if (error == EISDIR)
        return QString::fromUtf8("是文件夹");
    if (error == EIO)
        return QString::fromUtf8("读取出错（输入/输出错误）");
    if (error == EEXIST)
        return QString::fromUtf8("已有同名文件");
    if (error == EROFS)
        return QString::fromUtf8("文件系统是只读的");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when the scope ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    // Whatever stands at the path is replaced, never written through: opening a
    // link there would truncate, fill and chmod the file it points to.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw Failure(QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(errno)));
    Descriptor file{
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0)
        throw Failure(QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(errno)));
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Failure(
                QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(n < 0 ? errno : ENOSPC)));
        done += n;
    }
    // On the disk before anything is renamed over it: after a power cut the
    // old file or the new one is there, never an empty one.
    if (::fsync(file.fd) != 0)
        throw Failure(QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(errno)));
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0)
        throw Failure(QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(errno)));
}

void replaceFile(const QString& path, const QByteArray& bytes) {
    const QString temporary =
        path + QString::fromUtf8(".new-%1-%2")
                   .arg(::getpid())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray name = QFile::encodeName(temporary);
    try {
        writePrivateFile(temporary, bytes);
        if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
            throw Failure(QString::fromUtf8("无法写入 %1：%2").arg(path, reasonFor(errno)));
        // The rename itself lasts once the folder's entry is on the disk.
        const Descriptor folder{
            ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.fd >= 0)
            ::fsync(folder.fd);
    } catch (...) {
        ::unlink(name.constData());
        throw;
    }
}

namespace {

QString folderProblem(const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return QString::fromUtf8("是符号链接");
    if (!S_ISDIR(info.st_mode))
        return QString::fromUtf8("不是文件夹");
    if (info.st_uid != ::getuid())
        return QString::fromUtf8("属于其他用户");
    if (info.st_mode & 077)
        return QString::fromUtf8("其他用户可以访问");
    return QString();
}

} // namespace

QString privateFolderProblem(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return reasonFor(errno);
    return folderProblem(info);
}

QString runtimeFolder() {
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) ||
        !privateFolderProblem(folder).isEmpty())
        return QString();
    return folder;
}

QString privateRuntimeFolder(QString* problem) {
    const QString desktop = runtimeFolder();
    if (!desktop.isEmpty())
        return desktop;
    const QString own =
        QDir::tempPath() + QString::fromUtf8("/veldra-runtime-%1").arg(currentUserId());
    const QString why = makePrivateFolder(own);
    if (why.isEmpty())
        return own;
    if (problem)
        *problem = QString::fromUtf8("没有私有的运行时文件夹：%1 %2").arg(own, why);
    return QString();
}

QString makePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return reasonFor(errno);
    // An existing folder that was open to others is not made private: what
    // they may have put in it meanwhile would stay.
    return privateFolderProblem(path);
}

FileLock::FileLock(QString path)
    : m_path(std::move(path)) {}

FileLock::~FileLock() {
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
}

FileLock::State FileLock::tryLock() {
    if (m_fd >= 0)
        return State::held;
    m_problem.clear();
    Descriptor file{::open(QFile::encodeName(m_path).constData(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        m_problem = errno == ELOOP ? QString::fromUtf8("%1 是符号链接").arg(m_path)
                                   : QString::fromUtf8("%1：%2").arg(m_path, reasonFor(errno));
        return State::unusable;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        m_problem = QString::fromUtf8("%1 不是本用户的普通文件").arg(m_path);
        return State::unusable;
    }
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return State::heldByOther;
        m_problem = QString::fromUtf8("%1：%2").arg(m_path, reasonFor(errno));
        return State::unusable;
    }
    // For a person looking: who holds it. Nothing reads it back.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(file.fd, 0) == 0 && ::write(file.fd, pid.constData(), size_t(pid.size())) < 0)
        m_problem.clear();
    m_fd = file.fd;
    file.fd = -1;
    return State::held;
}

namespace {

QByteArray readOpened(const Descriptor& file, const struct stat& info, qint64 limit) {
    if (info.st_size > limit)
        throw Failure(QString::fromUtf8("文件太大：%1 字节，上限 %2 字节")
                          .arg(qint64(info.st_size))
                          .arg(limit));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure(reasonFor(errno));
        if (n == 0)
            break;
        if (bytes.size() + n > limit)
            throw Failure(QString::fromUtf8("文件太大：上限 %1 字节").arg(limit));
        bytes.append(buffer, int(n));
    }
    return bytes;
}

// A regular file opened for reading; throws Failure otherwise.
Descriptor openRegular(const QByteArray& nativePath, struct stat* info) {
    // A device is never opened: opening some (a tape, a watchdog) acts.
    struct stat named {};
    if (::stat(nativePath.constData(), &named) != 0)
        throw Failure(reasonFor(errno));
    if (!S_ISREG(named.st_mode))
        throw Failure(QString::fromUtf8("不是普通文件"));
    // O_NONBLOCK: a FIFO put there since must not hold the program.
    Descriptor file{::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        throw Failure(reasonFor(errno));
    if (::fstat(file.fd, info) != 0 || !S_ISREG(info->st_mode))
        throw Failure(QString::fromUtf8("不是普通文件"));
    return Descriptor{std::exchange(file.fd, -1)};
}

void writeAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Failure(reasonFor(n < 0 ? errno : ENOSPC));
        done += n;
    }
}

} // namespace

QByteArray readFile(const QByteArray& nativePath, qint64 limit) {
    struct stat info {};
    const Descriptor file = openRegular(nativePath, &info);
    return readOpened(file, info, limit);
}

QByteArray readHead(const QByteArray& nativePath, int count) {
    struct stat info {};
    const Descriptor file = openRegular(nativePath, &info);
    QByteArray head(count, '\0');
    ssize_t n;
    do
        n = ::read(file.fd, head.data(), size_t(count));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw Failure(reasonFor(errno));
    head.truncate(int(n));
    return head;
}

void writeUserFile(const QByteArray& nativePath, const QByteArray& bytes, bool replace) {
    // Without replace the name itself is created: O_EXCL fails on anything
    // there, a link too, and follows none.
    QByteArray written = nativePath;
    if (replace)
        written += QString::fromUtf8(".new-%1-%2")
                       .arg(::getpid())
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                       .toLatin1();
    Descriptor file{
        ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (file.fd < 0)
        throw Failure(reasonFor(errno));
    try {
        writeAll(file.fd, bytes);
        const int fd = std::exchange(file.fd, -1);
        if (::close(fd) != 0)
            throw Failure(reasonFor(errno));
        // rename() replaces a link there, never what it points to.
        if (replace && ::rename(written.constData(), nativePath.constData()) != 0)
            throw Failure(reasonFor(errno));
    } catch (...) {
        ::unlink(written.constData());
        throw;
    }
}

QByteArray readPrivateFile(const QString& path, qint64 limit) {
    Descriptor file{::open(QFile::encodeName(path).constData(),
                           O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    if (file.fd < 0)
        throw Failure(errno == ELOOP ? QString::fromUtf8("是符号链接") : reasonFor(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw Failure(QString::fromUtf8("不是普通文件"));
    if (info.st_uid != ::getuid())
        throw Failure(QString::fromUtf8("属于其他用户"));
    if (info.st_mode & 077)
        throw Failure(QString::fromUtf8("其他用户可以读取"));
    return readOpened(file, info, limit);
}

bool processExists(qint64 pid) {
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

uint currentUserId() {
    return ::getuid();
}

} // namespace localFiles
