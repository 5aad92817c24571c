#include "remote/apiToken.h"

#include "platform/localFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace apiToken {

namespace {

constexpr int tokenBytes = 32;

bool wellFormed(const QByteArray& token) {
    // 32 bytes as base64url without padding.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return form.match(QString::fromLatin1(token)).hasMatch();
}

QByteArray fresh() {
    quint32 words[tokenBytes / 4];
    // The system's source (getrandom), not a seeded generator.
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), tokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString existingPath() {
    QString problem;
    const QString path = filePath(&problem);
    if (path.isEmpty())
        throw localFiles::Failure(problem);
    return path;
}

} // namespace

QString filePath(QString* problem) {
    const QString folder = localFiles::privateRuntimeFolder(problem);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("veldra-api-token"));
}

QByteArray load() {
    const QString path = existingPath();
    try {
        const QByteArray kept = localFiles::readPrivateFile(path, 256).trimmed();
        if (wellFormed(kept))
            return kept;
    } catch (const localFiles::Failure&) {
        // Missing, a link, someone else's or open to others: replaced below.
    }
    return renew();
}

QByteArray renew() {
    const QString path = existingPath();
    const QByteArray token = fresh();
    // Renamed over the old one: a program reading the file meanwhile finds
    // the old token or the new one, never an empty file.
    localFiles::replaceFile(path, token + '\n');
    return token;
}

bool matches(const QByteArray& given, const QByteArray& token) {
    // Every byte of the token is looked at, whatever `given` holds.
    unsigned difference = given.size() != token.size() ? 1u : 0u;
    for (int i = 0; i < token.size(); ++i) {
        const char other = i < given.size() ? given.at(i) : '\0';
        difference |= unsigned(static_cast<unsigned char>(token.at(i) ^ other));
    }
    return difference == 0 && !token.isEmpty();
}

} // namespace apiToken
