/*
 * Plays two HTTPS endpoints, one that issues tokens and one that answers recognitions, and records
 * what each receives. A token goes into both m_issued and m_valid when it is handed out, and the
 * recognition handler looks it up there to choose between the set body and an error. The handlers
 * run on the server's threads while a test changes the answers and reads the records from its own,
 * so the state they share is used under m_lock. A test normally calls useInDeployment() before the
 * program's first request, then adjusts the answers between requests.
 */
#include "tests/fakes/fakeBaidu.h"

#include "presets/presets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace testSupport {

const QString FakeBaidu::apiKey = QStringLiteral("fake-api-key-0123456789");
const QString FakeBaidu::secretKey = QStringLiteral("fake-secret-key-9876543210");

// Splits first and decodes last, so an escaped "&" or "=" stays inside its value. "+" turns into a
// space before the percent escapes are decoded, or "%2B" would become a space too. For example
// "a=1%2B2+3&&b" gives (a, "1+2 3") and (b, ""): empty pairs are skipped and a name without "="
// gets an empty value.
FormFields decodeForm(const QByteArray& body) {
    FormFields fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        pair.replace('+', ' ');
        const int eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return fields;
}

// The first of several fields with the same name wins. A missing field gives a null string, which
// compares equal to an empty one.
QString fieldValue(const FormFields& fields, const QString& name) {
    for (const auto& field : fields)
        if (field.first == name)
            return field.second;
    return QString();
}

FakeBaidu::FakeBaidu() {
    // A default answer, so recognitions work without further setup. It is set, and the handlers
    // are registered, before start() lets requests in.
    answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
    auto& server = m_service.server();
    server.Post("/oauth/2.0/token", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> guard(m_lock);
        const FormFields fields = decodeForm(QByteArray::fromStdString(req.body));
        const QString target = QString::fromStdString(req.target);
        const QString query = target.contains(QLatin1Char('?'))
                                  ? target.mid(target.indexOf(QLatin1Char('?')) + 1)
                                  : QString();
        // Recorded before the keys are checked, so refused requests are listed as well. The keys
        // are looked up in the body alone; sent in the query they would get the 401.
        m_tokenRequests.append({query, fields});
        if (fieldValue(fields, QStringLiteral("grant_type")) !=
                QStringLiteral("client_credentials") ||
            fieldValue(fields, QStringLiteral("client_id")) != apiKey ||
            fieldValue(fields, QStringLiteral("client_secret")) != secretKey) {
            res.status = 401;
            res.set_content(R"({"error":"invalid_client","error_description":"unknown client id"})",
                            "application/json");
            return;
        }
        // The running number keeps tokens distinct, as m_issued never shrinks. The first one with
        // the default lifetime is "24.fake1.2592000-token".
        const QString token =
            QStringLiteral("24.fake%1.%2-token").arg(m_issued.size() + 1).arg(m_lifetime);
        m_issued << token;
        m_valid << token;
        QJsonObject answer{{"access_token", token},
                           {"expires_in", m_lifetime},
                           {"scope", "public brain_ocr_general_basic"},
                           {"refresh_token", "25.refresh"},
                           {"session_key", "session"},
                           {"session_secret", "secret"}};
        res.set_content(QJsonDocument(answer).toJson().toStdString(), "application/json");
    });
    server.Post("/rest/2.0/ocr/v1/general_basic", [this](const httplib::Request& req,
                                                         httplib::Response& res) {
        // Copied out under the lock so that the wait below happens without it. Hanging with m_lock
        // held would block releaseRecognitions(), which needs it to end the wait.
        bool hang = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const QString token = QString::fromStdString(req.has_param("access_token")
                                                             ? req.get_param_value("access_token")
                                                             : std::string());
            m_recognitions.append({token,
                                   QString::fromStdString(req.get_header_value("Content-Type")),
                                   decodeForm(QByteArray::fromStdString(req.body))});
            hang = m_hang;
            if (!hang) {
                QByteArray body = m_body;
                // A refusal code other than 0 comes before the token check. After that, an issued
                // token no longer in m_valid gets 111, and one never issued, or missing, gets 110.
                // m_status applies to these errors too.
                if (m_refuseCode)
                    body = QByteArray(R"({"error_code":)") + QByteArray::number(m_refuseCode) +
                           R"(,"error_msg":"Access token invalid or no longer valid"})";
                else if (!m_valid.contains(token))
                    body =
                        m_issued.contains(token)
                            ? R"({"error_code":111,"error_msg":"Access token expired"})"
                            : R"({"error_code":110,"error_msg":"Access token invalid or no longer valid"})";
                res.status = m_status;
                res.set_content(body.toStdString(), "application/json;charset=utf-8");
            }
        }
        if (hang) {
            m_service.hang();
            res.status = 500;
            res.set_content(R"({"error_code":282000,"error_msg":"internal error"})",
                            "application/json;charset=utf-8");
        }
    });
    m_service.start();
}

// presets::setUp() must come last, since it reads the variables set above it.
void FakeBaidu::useInDeployment() const {
    qputenv("VELDRA_BAIDU_APP_ID", "10000001");
    qputenv("VELDRA_BAIDU_API_KEY", apiKey.toUtf8());
    qputenv("VELDRA_BAIDU_SECRET_KEY", secretKey.toUtf8());
    qputenv("VELDRA_BAIDU_HOST", host().toUtf8());
    qputenv("VELDRA_CA_BUNDLE", FakeService::caBundlePath().toLocal8Bit());
    presets::setUp();
}

// Takes no lock itself: answerBody() does, and std::mutex cannot be locked twice by one thread. An
// empty list gives a count of 0 and an empty array.
void FakeBaidu::answerLines(const QStringList& lines) {
    QJsonArray words;
    for (const QString& line : lines)
        words.append(QJsonObject{{"words", line}});
    answerBody(QJsonDocument(QJsonObject{{"log_id", 1234567890123LL},
                                         {"direction", 0},
                                         {"words_result_num", words.size()},
                                         {"words_result", words}})
                   .toJson());
}

void FakeBaidu::answerBody(const QByteArray& body) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_body = body;
}

// Affects tokens issued from now on, and only what they announce; no clock runs here, so
// expireTokens() is what ends them.
void FakeBaidu::setTokenLifetime(qint64 seconds) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lifetime = seconds;
}

// m_issued is kept, which is how the handler tells an expired token from an unknown one.
void FakeBaidu::expireTokens() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_valid.clear();
}

// 0 switches the refusal off again. Tokens are still issued meanwhile.
void FakeBaidu::refuseEveryToken(int code) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_refuseCode = code;
}

void FakeBaidu::answerStatus(int status) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
}

void FakeBaidu::hangRecognitions() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hang = true;
}

// The flag is cleared before the waiting handlers are released. The other way round, a recognition
// arriving in between would still see it set and hang after the release.
void FakeBaidu::releaseRecognitions() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hang = false;
    }
    m_service.release();
}

// Returns a copy made under the lock, so the caller can go through it while handlers add more.
QList<FakeBaidu::TokenRequest> FakeBaidu::tokenRequests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tokenRequests;
}

QList<FakeBaidu::Recognition> FakeBaidu::recognitions() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_recognitions;
}

QStringList FakeBaidu::issuedTokens() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_issued;
}

} // namespace testSupport
