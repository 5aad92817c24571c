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

// The whole file named by the bytes of `nativePath`, which need not be valid
// UTF-8. Reads at most `limit` bytes; more is a Failure. Throws Failure with
// the cause alone (the caller names the file).
QByteArray readFile(const QByteArray& nativePath, qint64 limit);

// Whether a process with this id exists (also one of another user).
bool processExists(qint64 pid);

// The id of the user running this program.
uint currentUserId();

} // namespace localFiles
