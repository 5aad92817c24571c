#pragma once

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace http {

// The system's certificates followed by the extra bundle (VELDRA_CA_BUNDLE),
// built once per bundle path: a CA blob replaces curl's default file, so both
// go in. Throws Failure (Kind::Certificate) naming the file and its fault.
QByteArray trustedCertificates(CURL* h, const QString& extraBundle);

} // namespace http
