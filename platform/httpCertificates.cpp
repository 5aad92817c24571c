/*
 * Builds the PEM text that curl gets as its set of trusted certificates: the CA file curl already
 * uses, then the extra bundle. The bundle is checked block by block before it is joined on, and
 * the finished text is kept in function statics that a mutex guards across threads.
 */
#include "platform/httpCertificates.h"

#include "platform/httpClient.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace http {

namespace {

constexpr qint64 bundleLimit = 16 << 20;

// Why `pem` is no bundle of certificates; empty when it is one. A bad block
// would otherwise make every connection fail as if the server were not trusted.
QString pemFault(const QByteArray& pem) {
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray end = "-----END CERTIFICATE-----";
    int count = 0;
    // Each pass jumps from one BEGIN marker past its END marker, so text between blocks is
    // ignored. The count starts at 1 and tells the user which block is at fault.
    for (int at = pem.indexOf(begin); at >= 0; at = pem.indexOf(begin, at)) {
        ++count;
        const int close = pem.indexOf(end, at);
        if (close < 0)
            return QStringLiteral("第 %1 个证书不完整").arg(count);
        QByteArray body = pem.mid(at + begin.size(), close - at - begin.size());
        body.replace('\r', "").replace('\n', "").replace(' ', "").replace('\t', "");
        // Strict decoding counts a line break as an error, which is why whitespace is stripped
        // first.
        const auto der = QByteArray::fromBase64Encoding(
            body, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        // A certificate is a DER SEQUENCE.
        if (!der || der.decoded.size() < 64 || der.decoded.at(0) != 0x30)
            return QStringLiteral("第 %1 个证书已损坏").arg(count);
        at = close + end.size();
    }
    return count == 0 ? QStringLiteral("文件里没有 PEM 格式的证书") : QString();
}

} // namespace

QByteArray trustedCertificates(CURL* h, const QString& extraBundle) {
    static std::mutex lock;
    static QString cachedFor;
    static QByteArray cached;
    std::lock_guard<std::mutex> guard(lock);
    // Only a finished result is stored, so a call that threw leaves the cache as it was and the
    // next call reads the files again.
    if (cachedFor == extraBundle && !cached.isEmpty())
        return cached;
    QByteArray pem;
    char* systemFile = nullptr;
    // The added newline keeps this file's last END line apart from the bundle's first BEGIN line.
    if (curl_easy_getinfo(h, CURLINFO_CAINFO, &systemFile) == CURLE_OK && systemFile) {
        QFile f(QString::fromLocal8Bit(systemFile));
        if (f.open(QIODevice::ReadOnly))
            pem = f.readAll() + '\n';
    }
    QFile extra(extraBundle);
    if (!QFileInfo(extraBundle).isFile() || !extra.open(QIODevice::ReadOnly))
        throw Failure(Failure::Kind::Certificate,
                      QStringLiteral("无法读取证书文件 %1（VELDRA_CA_BUNDLE）").arg(extraBundle));
    const QByteArray bundle = extra.read(bundleLimit);
    if (const QString fault = pemFault(bundle); !fault.isEmpty())
        throw Failure(
            Failure::Kind::Certificate,
            QStringLiteral("证书文件 %1（VELDRA_CA_BUNDLE）无法使用：%2").arg(extraBundle, fault));
    pem += bundle;
    cachedFor = extraBundle;
    cached = pem;
    return cached;
}

} // namespace http
