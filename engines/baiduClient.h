#pragma once

#include "engines/lineList.h"
#include "platform/httpClient.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// The Baidu engine's client of Baidu's OCR REST service: general text recognition, basic
// edition. It fetches the access token itself and keeps it until shortly
// before it runs out. The token and the keys never appear in a failure reason.
class BaiduClient {
public:
    BaiduClient(QString appId, QString apiKey, QString secretKey, QString host);

    // `options` are sent as form fields after the picture, in their order.
    // Returns the service's `words_result`, in its order. Throws http::Failure
    // on every failure: network, an answer with `error_code`, an answer
    // without `words_result`.
    LineList generalBasic(const QByteArray& picture, const http::Fields& options);

    // Forgets the token, as after an invalid-token answer.
    void dropToken();

private:
    const QString& accessToken();
    void fetchToken();
    // The parsed answer; retry is set for the invalid or expired token codes.
    LineList readAnswer(const http::Response& response, bool& retry) const;

    QString m_appId; // not needed by the REST calls; kept as the service's console names it
    QString m_apiKey;
    QString m_secretKey;
    QString m_host;
    QString m_token;
    std::chrono::steady_clock::time_point m_renewAt;
};
