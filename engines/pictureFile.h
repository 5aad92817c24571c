#pragma once

#include <QByteArray>
#include <QString>

// The whole picture file an online engine sends. Throws http::Failure (Parse)
// with the path and the system's reason when it cannot be read.
QByteArray readPictureFile(const QString& path);
