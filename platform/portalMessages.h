#pragma once

#include <QString>

// What the user reads when the screenshot portal gives no picture: what
// happened, and what to do about it.
namespace screenSource::portalMessages {

QString noService(const QString& detail);
QString cancelled();
QString failed(const QString& detail);
QString noAnswer(int seconds);
QString notAFile(const QString& uri);
QString unreadable(const QString& path, const QString& cause);
QString stale(const QString& path);
QString wrongSize(int width, int height);

} // namespace screenSource::portalMessages
