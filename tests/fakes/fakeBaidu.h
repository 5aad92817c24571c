#pragma once

#include "tests/support/fakeService.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <mutex>

namespace testSupport {

// Form fields in the order they arrived, decoded.
using FormFields = QList<QPair<QString, QString>>;
FormFields decodeForm(const QByteArray& body);
QString fieldValue(const FormFields& fields, const QString& name);

// Baidu's OCR service over HTTPS on 127.0.0.1: issues tokens for one pair of
// keys, checks the token of every recognition, and answers with chosen lines
// or a chosen body. Tokens it has marked expired get error 111, as the real
// service does.
class FakeBaidu {
public:
    static const QString apiKey;
    static const QString secretKey;

    struct Recognition {
        QString token;
        QString contentType;
        FormFields fields;
    };
    struct TokenRequest {
        QString query; // must stay empty: the keys travel in the body
        FormFields fields;
    };

    FakeBaidu();
    QString host() const { return m_service.host(); }

    // Points the program's deployment settings at this service (keys, host,
    // certificates) and re-reads them.
    void useInDeployment() const;

    void answerLines(const QStringList& lines);
    // Every recognition with a valid token gets this body.
    void answerBody(const QByteArray& body);
    void setTokenLifetime(qint64 seconds);
    void expireTokens();             // tokens issued so far answer 111 from now on
    void refuseEveryToken(int code); // every recognition answers this error_code
    void hangRecognitions();
    // Recognitions hung so far answer an internal error; later ones answer again.
    void releaseRecognitions();
    // Recognitions answer with this HTTP status (and the body as set).
    void answerStatus(int status);

    QList<TokenRequest> tokenRequests() const;
    QList<Recognition> recognitions() const;
    QStringList issuedTokens() const;

private:
    FakeService m_service{FakeService::Scheme::Https};
    mutable std::mutex m_lock;
    QByteArray m_body;
    qint64 m_lifetime = 2592000;
    int m_refuseCode = 0;
    bool m_hang = false;
    int m_status = 200;
    QStringList m_valid;
    QStringList m_issued;
    QList<TokenRequest> m_tokenRequests;
    QList<Recognition> m_recognitions;
};

} // namespace testSupport
