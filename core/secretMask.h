#pragma once

#include <QString>

// The user's keys and secrets, kept out of every message: a service that
// echoes the request in an error body must not get a key shown in a box, on
// standard error or in a log.
namespace secretMask {

// Every configured secret is remembered here when the settings are read.
// Values shorter than four characters are too common to mask.
void remember(const QString& secret);
void forgetAll();

// At most the last four characters of a secret, the rest as "*".
QString masked(const QString& secret);

// `text` with each remembered secret, as it is or percent-encoded as a
// request carries it, replaced by masked().
QString apply(const QString& text);

} // namespace secretMask
