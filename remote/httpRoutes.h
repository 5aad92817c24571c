#pragma once

#include <QtGlobal>

class HttpGateway;
namespace httplib {
class Server;
}

// The local HTTP API's routes and the checks every request passes before a
// byte of its body is kept: the Host (only this machine's names, against DNS
// rebinding), the Origin (web pages only when the user allowed theirs), the
// token (compared in constant time), a place among the requests at work, and
// the body's size. Every answer, refusals included, is a JSON object; a
// refusal has "error" (for people) and "code" (for programs).
namespace httpRoutes {

// A picture's bytes sent as they are; in JSON they grow by a third (base64).
constexpr qint64 maximumPictureBody = 64 << 20;
constexpr qint64 maximumJsonPictureBody = maximumPictureBody / 3 * 4 + (64 << 10);
constexpr qint64 maximumTranslationBody = 1 << 20;

void install(httplib::Server& server, HttpGateway& gateway);

} // namespace httpRoutes
