/*
 * Decides whether a configured server address may be used and builds the request URL from it.
 * ownServerUrl() parses the address, refuses by throwing at the first rule broken, and asks
 * privateAddress() only when the scheme is plain http. Host names are not looked up, so the
 * decision rests on the written address alone.
 */
#include "translation/ownServer.h"

#include "platform/httpClient.h"

#include <QHostAddress>
#include <QUrl>

namespace translation {

bool privateAddress(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false; // a name may resolve anywhere
    if (address.isLoopback())
        return true;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (v4)
        return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1) ||
               (ip >> 16) == ((192u << 8) | 168);
    // The mask ignores the lowest bit of the first byte, so both fc and fd match.
    return (address.toIPv6Address()[0] & 0xFE) == 0xFC; // unique local, fc00::/7
}

QString ownServerUrl(const QString& configured, const QString& path, const QString& variable) {
    const QUrl url(configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Always throws, so each check below can count on the ones before it having passed.
    auto refuse = [&](const QString& why) {
        throw http::Failure(http::Failure::Kind::Setup,
                            QStringLiteral("地址 %1 不能用：%2（%3）")
                                // What may carry a secret stays out of the message.
                                .arg(url.isValid()
                                         ? url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                                        QUrl::RemoveFragment)
                                         : QString(),
                                     why, variable));
    };
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        refuse(QStringLiteral("应为 https://主机[:端口][/路径]"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse(QStringLiteral("不能带用户名、查询或片段"));
    if (scheme == QLatin1String("http") && !privateAddress(url.host()))
        refuse(QStringLiteral("明文 http 只用于本机或内网地址，其余请用 https"));
    // Kept percent-encoded and set again in TolerantMode, so existing escapes are not encoded
    // twice. "/a//" is cut to "/a" before `path` is added.
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl out = url;
    out.setPath(base + path, QUrl::TolerantMode);
    return out.toString(QUrl::FullyEncoded);
}

} // namespace translation
