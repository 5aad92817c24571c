#pragma once

#include "platform/httpClient.h"

#include <QByteArray>
#include <QList>

namespace http {

struct MultipartBody {
    QByteArray boundary;
    QByteArray bytes;
};

// Multipart bodies are built here rather than by curl, which would invent a
// content type from the file name where the caller gave none. The boundary
// never occurs in a part.
MultipartBody multipartBody(const QList<Part>& parts);

} // namespace http
