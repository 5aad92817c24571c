#pragma once

#include <QByteArray>
#include <QString>

// The secret every request to the local HTTP API carries. It lives in a file
// only this user can read, in the private runtime folder (the desktop's, or
// our own 0700 one), so the user's own programs can read it and nobody else;
// the desktop clears that folder at log-out.
namespace apiToken {

// The token file; empty, with the reason in `problem`, without a private
// runtime folder.
QString filePath(QString* problem = nullptr);

// The token of the file when that is a private regular file of ours holding
// a well-formed token; otherwise a new token, written to a new 0600 file
// (whatever stood at the path is replaced, never written through). Throws
// localFiles::Failure with a readable reason.
QByteArray load();

// A new token in place of the old one, which stops working.
QByteArray renew();

// Whether `given` is `token`, in a time that does not depend on where they
// differ. An empty token matches nothing.
bool matches(const QByteArray& given, const QByteArray& token);

} // namespace apiToken
