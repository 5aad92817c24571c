// The Baidu OCR client against a fake HTTPS Baidu service: token handling,
// what is sent, and which answers are failures.
#include "engines/baiduClient.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/testMain.h"

#include <memory>

using testSupport::FakeBaidu;
using testSupport::fieldValue;

namespace {

const QByteArray picture("\xff\xd8\xff\xe0 not really a JPEG + / = \x00\x01", 28);

// The order matters: a case changes the language by its position, [1], and the sent fields are
// checked in this order after the picture.
http::Fields defaultOptions() {
    return {{QStringLiteral("detect_direction"), QStringLiteral("true")},
            {QStringLiteral("language_type"), QStringLiteral("CHN_ENG")}};
}

// An empty text becomes a record as well, so the positions of the lines are kept.
LineList lines(const QStringList& texts) {
    LineList result;
    for (const QString& t : texts)
        result.append(LineRecord{t});
    return result;
}

// Runs the call and returns the failure's reason; fails the test when nothing
// was thrown.
template <typename Call>
QString failureOf(Call call, bool* threw) {
    *threw = false;
    // Catches http::Failure and lets other exceptions through. When nothing is thrown, threw stays
    // false and the reason is empty; the caller's QVERIFY(threw) is what then fails the case.
    try {
        call();
    } catch (const http::Failure& e) {
        *threw = true;
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

// Each case gets a new fake and a new client, so the counts of requests and tokens start at zero
// and no token is carried over.
class BaiduClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_fake;
    std::unique_ptr<BaiduClient> m_client;

    // Call it after the failure: it compares the reason with the tokens issued up to then, besides
    // the two fixed keys.
    void checkNoSecretIn(const QString& reason) {
        QVERIFY2(!reason.contains(FakeBaidu::apiKey), qPrintable(reason));
        QVERIFY2(!reason.contains(FakeBaidu::secretKey), qPrintable(reason));
        for (const QString& token : m_fake->issuedTokens())
            QVERIFY2(!reason.contains(token), qPrintable(reason));
    }

private slots:
    // The fake enters the deployment first, because the client is built from the keys and the host
    // that the presets then give.
    void init() {
        m_fake = std::make_unique<FakeBaidu>();
        m_fake->useInDeployment();
        m_client =
            std::make_unique<BaiduClient>(presets::appId(), presets::apiKey(), presets::secretKey(),
                                          presets::deployment().baiduHost);
    }
    void cleanup() {
        // The client goes before the service it talks to. The time limits are put back here too,
        // since this also runs after a case that failed halfway.
        m_client.reset();
        m_fake.reset();
        http::setTimeLimits({});
    }

    void sendsPictureAndOptionsWithOneToken() {
        // The empty line in the middle must come back as an empty record and not be dropped.
        m_fake->answerLines({QStringLiteral("第一行"), QString(), QStringLiteral("third")});
        const LineList expected =
            lines({QStringLiteral("第一行"), QString(), QStringLiteral("third")});
        QCOMPARE(m_client->generalBasic(picture, defaultOptions()), expected);
        http::Fields japanese = defaultOptions();
        // Replaces the language by position; the picture and the other option stay the same for
        // the second call.
        japanese[1].second = QStringLiteral("JAP");
        QCOMPARE(m_client->generalBasic(picture, japanese), expected);

        const auto tokens = m_fake->tokenRequests();
        // Two recognitions, one request: the second call uses the token of the first.
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].query, QString()); // keys only in the body
        QCOMPARE(tokens[0].fields.size(), 3);
        QCOMPARE(tokens[0].fields[0].first, QStringLiteral("grant_type"));
        QCOMPARE(tokens[0].fields[1].first, QStringLiteral("client_id"));
        QCOMPARE(tokens[0].fields[2].first, QStringLiteral("client_secret"));

        const auto sent = m_fake->recognitions();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(m_fake->issuedTokens().size(), 1);
        for (const auto& r : sent) {
            QCOMPARE(r.token, m_fake->issuedTokens().first());
            QCOMPARE(r.contentType, QStringLiteral("application/x-www-form-urlencoded"));
            // The picture and the two options, nothing else.
            QCOMPARE(r.fields.size(), 3);
            QCOMPARE(r.fields[0].first, QStringLiteral("image"));
            // Decoded and compared byte by byte, so damage from the form encoding would show. The
            // first three bytes, ff d8 ff, become /9j/ in Base64.
            QCOMPARE(QByteArray::fromBase64(r.fields[0].second.toLatin1()), picture);
            QVERIFY(!r.fields[0].second.startsWith(QStringLiteral("data:")));
            QCOMPARE(r.fields[1],
                     qMakePair(QStringLiteral("detect_direction"), QStringLiteral("true")));
            QCOMPARE(r.fields[2].first, QStringLiteral("language_type"));
        }
        QCOMPARE(fieldValue(sent[0].fields, QStringLiteral("language_type")),
                 QStringLiteral("CHN_ENG"));
        QCOMPARE(fieldValue(sent[1].fields, QStringLiteral("language_type")),
                 QStringLiteral("JAP"));
    }

    // An empty list is a valid answer for a picture without text. It differs from a missing
    // words_result, which failingAnswers expects to fail.
    void emptyWordsResultIsAnEmptyList() {
        m_fake->answerLines({});
        QCOMPARE(m_client->generalBasic(picture, defaultOptions()), LineList());
    }

    void newTokenAfterExpiredAnswer() {
        m_client->generalBasic(picture, defaultOptions());
        m_fake->expireTokens();
        // This one call is refused with the old token, fetches a new one and sends the picture
        // again. The caller sees just the two lines of the fake's usual answer.
        QCOMPARE(m_client->generalBasic(picture, defaultOptions()).size(), 2);
        QCOMPARE(m_fake->tokenRequests().size(), 2);
        const auto sent = m_fake->recognitions();
        QCOMPARE(sent.size(), 3); // the refused one and its retry
        QCOMPARE(m_fake->issuedTokens().size(), 2);
        // The first call and the refused one, sent[0] and sent[1], carry the first token; the
        // retry carries the second.
        QCOMPARE(sent[1].token, m_fake->issuedTokens()[0]);
        QCOMPARE(sent[2].token, m_fake->issuedTokens()[1]);
        // The new token is kept.
        m_client->generalBasic(picture, defaultOptions());
        QCOMPARE(m_fake->tokenRequests().size(), 2);
    }

    void retriesOnlyOnce_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("110 invalid") << 110;
        QTest::newRow("111 expired") << 111;
    }
    // The new token is refused as well, so the call must give up: two attempts with one token
    // each, then the failure, and no endless loop.
    void retriesOnlyOnce() {
        QFETCH(int, code);
        m_fake->refuseEveryToken(code);
        bool threw = false;
        const QString reason =
            failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        checkNoSecretIn(reason);
        QCOMPARE(m_fake->recognitions().size(), 2);
        QCOMPARE(m_fake->tokenRequests().size(), 2);
    }

    void tokenLifetime_data() {
        // 64 bits wide, because 9300000000 seconds do not fit into 32.
        QTest::addColumn<qint64>("lifetime");
        QTest::addColumn<int>("tokenRequests"); // for two recognitions
        // A token with 60 seconds left already counts as due for renewal, so the second call asks
        // for another.
        QTest::newRow("inside the renewal margin") << qint64(60) << 2;
        // In nanoseconds this is 9.3e18, above the largest signed 64-bit value of about 9.22e18.
        // An overflow could make the token look expired and cost a second request.
        QTest::newRow("past the clock's range in nanoseconds") << qint64(9300000000) << 1;
        QTest::newRow("negative") << qint64(-5) << 2;
    }
    void tokenLifetime() {
        QFETCH(qint64, lifetime);
        QFETCH(int, tokenRequests);
        m_fake->setTokenLifetime(lifetime);
        m_client->generalBasic(picture, defaultOptions());
        m_client->generalBasic(picture, defaultOptions());
        QCOMPARE(m_fake->tokenRequests().size(), tokenRequests);
        // Neither recognition was refused: a renewal happens before the picture is sent, not after
        // a failed attempt.
        QCOMPARE(m_fake->recognitions().size(), 2);
    }

    void badCredentialsFail() {
        // The key is right and the secret is not, so the call fails at the token request and the
        // picture is never sent.
        m_client = std::make_unique<BaiduClient>(QStringLiteral("1"), FakeBaidu::apiKey,
                                                 QStringLiteral("wrong-secret"), m_fake->host());
        bool threw = false;
        const QString reason =
            failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        QVERIFY2(reason.contains(QStringLiteral("invalid_client")), qPrintable(reason));
        // Checked separately, since checkNoSecretIn() knows the fake's own keys but not this one.
        QVERIFY(!reason.contains(QStringLiteral("wrong-secret")));
        checkNoSecretIn(reason);
        QCOMPARE(m_fake->recognitions().size(), 0);
    }

    void missingKeysFailWithoutAsking() {
        // The host is still the fake's, so a request sent in spite of the empty keys would be
        // counted.
        m_client = std::make_unique<BaiduClient>(QString(), QString(), QString(), m_fake->host());
        bool threw = false;
        failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        QCOMPARE(m_fake->tokenRequests().size(), 0);
    }

    void failingAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no words_result") << QByteArray(R"({"log_id":1,"words_result_num":0})");
        QTest::newRow("daily limit") << QByteArray(
            R"({"error_code":17,"error_msg":"Open api daily request limit reached"})");
        QTest::newRow("picture size")
            << QByteArray(R"({"error_code":216202,"error_msg":"input image size error"})");
        // An error code counts even when a well-formed words_result comes with it; reading the
        // list first would turn this into an empty success.
        QTest::newRow("error_code beside words_result")
            << QByteArray(R"({"error_code":18,"error_msg":"qps","words_result":[]})");
        QTest::newRow("words_result not a list") << QByteArray(R"({"words_result":{"words":"a"}})");
        QTest::newRow("line without words") << QByteArray(R"({"words_result":[{"text":"a"}]})");
        QTest::newRow("HTML page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
        QTest::newRow("empty body") << QByteArray();
        // Valid JSON, but not an object, so there is nowhere to look for words_result.
        QTest::newRow("JSON list") << QByteArray("[]");
    }
    void failingAnswers() {
        QFETCH(QByteArray, body);
        m_fake->answerBody(body);
        bool threw = false;
        const QString reason =
            failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        checkNoSecretIn(reason);
        // Unlike the codes 110 and 111 in retriesOnlyOnce, these answers do not blame the token,
        // so a new one would not help.
        QCOMPARE(m_fake->recognitions().size(), 1); // no retry for these
    }

    void hungServiceFailsInTime() {
        m_fake->hangRecognitions();
        // Short limits only here: on a busy machine an answer may take longer.
        http::setTimeLimits({1000, 1500});
        // A call that never ended would hang the run, so reaching the checks below is itself part
        // of the result. cleanup() restores the usual limits.
        bool threw = false;
        const QString reason =
            failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        checkNoSecretIn(reason);
    }

    void untrustedCertificateIsRefused() {
        qputenv("VELDRA_CA_BUNDLE", "");
        // Reads the presets again so that the changed variable takes effect. The client from
        // init() is kept and still points at the fake's host.
        presets::setUp();
        bool threw = false;
        failureOf([&] { m_client->generalBasic(picture, defaultOptions()); }, &threw);
        QVERIFY(threw);
        // The connection is refused before any request goes out, so the keys in the token request
        // do not reach the other side.
        QCOMPARE(m_fake->tokenRequests().size(), 0);
    }
};

// Nothing to prepare for the whole program: init() sets up each case by itself.
VELDRA_TEST_MAIN_WITH(BaiduClientTest, [] {})
#include "tst_baiduClient.moc"
