#pragma once

#include <QString>

// Servers the user runs or chose (LibreTranslate, a chat endpoint), named by
// a URL in the settings. Plain HTTP is accepted only for a loopback or
// private address, where the text stays on the user's own network; anything
// else must be HTTPS with a verified certificate.
namespace translation {

// Whether `host` (a name or an address) is this machine or a private
// network: localhost, 127/8, 10/8, 172.16/12, 192.168/16, ::1, fc00::/7.
bool privateAddress(const QString& host);

// `configured` with its trailing slashes dropped and `path` appended: https,
// or http for a private address only; no user information, query or
// fragment. Failure(Setup) otherwise, naming `variable`.
QString ownServerUrl(const QString& configured, const QString& path, const QString& variable);

} // namespace translation
