#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// File-system and process facts the program needs beyond Qt's: private files,
// file names that are bytes rather than text, and whether a process lives.
namespace localFiles {

// A failure with a readable Chinese reason ("磁盘空间已满" for a full disk).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& reason)
        : std::runtime_error(reason.toStdString()) {}
};

// Writes `bytes` to a new file at `path` with mode 0600 (only the owner may
// read it); a file or link already there is removed first. Throws Failure.
void writePrivateFile(const QString& path, const QByteArray& bytes);

// Replaces whatever stands at `path` (a file, a link, a FIFO) with a regular
// file holding `bytes`, mode 0600: written to a new file in the same folder,
// then renamed over the path, so a link there is replaced and never written
// through, and a crash leaves the old content. Throws Failure.
void replaceFile(const QString& path, const QByteArray& bytes);

// Why `path` is not a private folder of this user (a real folder, not a link,
// owned by us, closed to everyone else); empty when it is one.
QString privateFolderProblem(const QString& path);

// $XDG_RUNTIME_DIR when it names a private folder of this user; empty
// otherwise. Unlike Qt's lookup it prints nothing and creates nothing.
QString runtimeFolder();

// The folder for the program's sockets and tokens: runtimeFolder() when
// there is one, otherwise "veldra-runtime-<uid>" in the temporary folder,
// created 0700. That name anyone can predict and so anyone could have made
// first: it serves only when it is ours and closed to others. Empty, with
// the reason in `problem`, when neither serves.
QString privateRuntimeFolder(QString* problem = nullptr);

// Creates `path` with mode 0700 when it is missing. Returns
// privateFolderProblem() of the result: an existing folder open to others
// stays refused, for what they may have put in it.
QString makePrivateFolder(const QString& path);

// An exclusive lock on a file, held until this object is destroyed. The
// system drops it when the process ends however it ends, so only a running
// process can hold it, and what the file contains does not matter.
class FileLock {
public:
    enum class State { held, heldByOther, unusable };
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting. The file must be a regular file of ours.
    State tryLock();
    // Why the last tryLock() gave unusable.
    QString problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
    int m_fd = -1;
};

// The whole file named by the bytes of `nativePath`, which need not be valid
// UTF-8. Reads at most `limit` bytes; more is a Failure. Throws Failure with
// the cause alone (the caller names the file).
QByteArray readFile(const QByteArray& nativePath, qint64 limit);

// The first `count` bytes (or fewer) of the regular file named by the bytes
// of `nativePath`, with readFile()'s checks: a FIFO or a device is never
// opened. Throws Failure with the cause alone.
QByteArray readHead(const QByteArray& nativePath, int count);

// Writes a file of the user's (mode 0666 less the umask) at `path`, the
// bytes of a name that need not be valid UTF-8, and never through a link.
// Without `replace`, anything standing there, a dangling link included,
// is kept and the write fails ("已有同名文件"). With it, whatever stands
// there is replaced by the new file, renamed into place. Throws Failure with
// the cause alone.
void writeUserFile(const QByteArray& nativePath, const QByteArray& bytes, bool replace);

// The whole of a private file of this user at `path`: a regular file, not a
// link, owned by us and closed to everyone else; at most `limit` bytes.
// Throws Failure with the cause alone.
QByteArray readPrivateFile(const QString& path, qint64 limit);

// Whether a process with this id exists (also one of another user).
bool processExists(qint64 pid);

// The id of the user running this program.
uint currentUserId();

} // namespace localFiles
