// The Tencent engine against a fake of the general OCR service over HTTPS: the
// fake checks the request and its signature the way the service does.
#include "engines/signedReader.h"
#include "presets/presets.h"
#include "tests/support/fakeService.h"
#include "tests/support/lineWords.h"
#include "tests/support/testMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <mutex>

using testSupport::FakeService;

using testSupport::words;

namespace {

// The fake exports both values through the environment and also checks signatures against appKey,
// so engine and service agree unless a test overrides one afterwards.
const QString appId = QStringLiteral("1106999999");
const QString appKey = QStringLiteral("aBbQ6506iDzS3698");
const char* servicePath = "/fcgi-bin/ocr/ocr_generalocr";

// Given by name to the test main macro at the end. presets::setUp runs again after each later
// change to the environment, http::setUp only here.
void setUpModules() {
    presets::setUp();
    http::setUp();
}

using Pairs = QList<QPair<QString, QString>>;

// Keeps the pairs in the order sent, repeats included, because the fake compares the sequence of
// names; a map would lose that.
Pairs parseForm(const std::string& body) {
    Pairs pairs;
    for (const QByteArray& item : QByteArray::fromStdString(body).split('&')) {
        const int eq = item.indexOf('=');
        // A '+' becomes a space before the percent escapes are decoded, so an escaped plus
        // survives: "a+b%2Bc" gives "a b+c". The other order would turn both into spaces. The
        // argument is a copy because replace() changes it in place.
        auto decode = [](QByteArray raw) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(raw.replace('+', ' ')));
        };
        pairs.append({decode(item.left(eq)), decode(eq < 0 ? QByteArray() : item.mid(eq + 1))});
    }
    return pairs;
}

// The signature as the service computes it, written apart from the engine's.
QString expectedSign(Pairs fields, const QString& key) {
    // Pairs compare by name first, so the four request fields come out as app_id, image,
    // nonce_str, time_stamp. The list is this function's own copy and the caller keeps its order.
    std::sort(fields.begin(), fields.end());
    // Each value is percent-encoded from its UTF-8 bytes, with '~' encoded too although Qt leaves
    // it alone by default. An image value of "a b~中" adds "image=a%20b%7E%E4%B8%AD&" to the text.
    QByteArray text;
    for (const auto& field : fields)
        text += field.first.toUtf8() + '=' + field.second.toUtf8().toPercentEncoding({}, "~") + '&';
    // The key goes last, outside the sort, unescaped and with no '&' after it. Sorted with the
    // rest it would land right after app_id and change the digest.
    text += "app_key=" + key.toUtf8();
    // toHex() gives lower case and the comparisons are case-sensitive, so the 32 digits must be
    // raised to upper case.
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

// The general OCR service: rejects a request whose fields or signature are
// wrong with a non-zero ret, as the service does; otherwise gives the reply set.
class TencentFake {
public:
    // The route is registered before the service starts, so no request can find it missing. The
    // environment is then filled in and presets::setUp called last, so that the engine works with
    // this fake's address. All four variables are set for each fake, which undoes what an earlier
    // test changed.
    TencentFake()
        : m_service(FakeService::Scheme::Https) {
        m_service.server().Post(servicePath, [this](const httplib::Request& req,
                                                    httplib::Response& res) { answer(req, res); });
        m_service.start();
        qputenv("VELDRA_CA_BUNDLE", FakeService::caBundlePath().toLocal8Bit());
        qputenv("VELDRA_TENCENT_HOST", m_service.host().toLatin1());
        qputenv("VELDRA_TENCENT_APP_ID", appId.toLatin1());
        qputenv("VELDRA_TENCENT_APP_KEY", appKey.toLatin1());
        presets::setUp();
    }
    // Stops the service while the lock and the reply fields still exist, since the handler uses
    // them through this.
    ~TencentFake() { m_service.stop(); }
    // The registered handler holds this object's address, which a copy would not update.
    TencentFake(const TencentFake&) = delete;
    TencentFake& operator=(const TencentFake&) = delete;

    // The reply stays in force for all later requests until replaced. It is used only for a
    // request that passes the field and signature checks.
    void reply(int status, const QByteArray& body) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_status = status;
        m_body = body;
    }
    void hangs() { m_hang = true; }
    // Returns a copy taken under the lock, so a test can walk the list while the server goes on.
    // Refused requests are in it, hung ones are not.
    QList<std::string> bodies() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bodies;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        // Tested before the lock is taken: a hung request that held it would block reply() and
        // bodies() in the test as well.
        if (m_hang) {
            m_service.hang();
            return;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded before any check, so an empty list shows that no request reached this point,
        // not merely that none was accepted.
        m_bodies.append(req.body);
        Pairs fields = parseForm(req.body);
        QStringList names;
        for (const auto& field : fields)
            names << field.first;
        // The names must match in number and order, not just be present. This also guarantees that
        // the last pair is the signature, on which takeLast() below relies.
        if (req.get_header_value("Content-Type") != "application/x-www-form-urlencoded" ||
            names != QStringList{"app_id", "time_stamp", "nonce_str", "image", "sign"}) {
            // The HTTP status is left at the library's default of 200, so the engine can learn of
            // the refusal only from ret in the body.
            res.set_content(R"({"ret":16385,"msg":"bad parameters","data":{"item_list":[]}})",
                            "application/json");
            return;
        }
        // Takes the signature out of the list, because it covers only the four fields before it.
        const QString sign = fields.takeLast().second;
        if (sign != expectedSign(fields, appKey)) {
            res.set_content(R"({"ret":16388,"msg":"invalid sign","data":{"item_list":[]}})",
                            "application/json");
            return;
        }
        res.status = m_status;
        res.set_content(m_body.toStdString(), "application/json");
    }

    FakeService m_service;
    std::mutex m_lock;
    // Atomic because the test sets it and the handler reads it, both without the lock.
    std::atomic<bool> m_hang{false};
    int m_status = 200;
    QByteArray m_body;
    QList<std::string> m_bodies;
};

// Builds a successful answer in which x is the element's index, so that elements with equal text
// can be told apart: {"A", "B"} gives x 0 and x 1. The texts are pasted in unescaped and must not
// hold quotes, backslashes or a '%' followed by a digit.
QByteArray linesReply(const QStringList& texts) {
    QByteArray items;
    for (int i = 0; i < texts.size(); ++i)
        items += (i ? "," : "") + QStringLiteral(R"({"itemstring":"%1","itemcoord":[{"x":%2}]})")
                                      .arg(texts[i])
                                      .arg(i)
                                      .toUtf8();
    return R"({"ret":0,"msg":"ok","data":{"angle":"0","item_list":[)" + items + "]}}";
}

} // namespace

// Each test that talks to the service builds its own fake, so recorded requests and replies do not
// carry over. Only the picture file is shared, and the tests just read it.
class SignedReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;
    // Base64 of these bytes holds '+', '/' and '=' padding, which must be escaped.
    const QByteArray m_bytes = QByteArray::fromHex("abefbffbffbffe");

private slots:
    // Runs once before the tests. The file is closed when the function returns, which also flushes
    // the bytes for the engine to read.
    void initTestCase() {
        m_picture = m_dir.filePath(QStringLiteral("screenshot.jpg"));
        QFile file(m_picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_bytes);
    }

    // Runs after each test, failed ones too, so the short limits of the hung-service test do not
    // reach the next one.
    void cleanup() { http::setTimeLimits({}); }

    void requestIsSignedAndOrdered() {
        TencentFake fake;
        fake.reply(200, linesReply({"第一行", "second line"}));
        QCOMPARE(words(signedReader::ocrTencent(m_picture)),
                 QStringList({"第一行", "second line"}));

        // One call must make exactly one request; the checks below read that single body.
        QCOMPARE(fake.bodies().size(), 1);
        const std::string raw = fake.bodies().first();
        const QByteArray body = QByteArray::fromStdString(raw);
        // The key may enter the digest but must never travel, neither its value nor its name.
        QVERIFY(!body.contains(appKey.toLatin1()));
        QVERIFY(!body.contains("app_key"));
        // The picture encodes to "q++/+/+//g==". A '+' sent unescaped would be read back as a
        // space and spoil the image.
        QVERIFY2(body.contains("%2B") && body.contains("%2F") && body.contains("%3D"),
                 body.constData());

        const Pairs fields = parseForm(raw);
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].first, QStringLiteral("app_id"));
        QCOMPARE(fields[0].second, appId);
        QCOMPARE(fields[1].first, QStringLiteral("time_stamp"));
        QVERIFY(QRegularExpression("^[0-9]+$").match(fields[1].second).hasMatch());
        QCOMPARE(fields[2].first, QStringLiteral("nonce_str"));
        QCOMPARE(fields[3].first, QStringLiteral("image"));
        QCOMPARE(fields[3].second, QString::fromLatin1(m_bytes.toBase64()));
        QCOMPARE(fields[4].first, QStringLiteral("sign"));
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(fields[4].second).hasMatch());
        // The signature is recomputed over the first four fields as decoded, so it must cover the
        // plain values and not their form encoding.
        QCOMPARE(fields[4].second, expectedSign(fields.mid(0, 4), appKey));
    }

    void nonceHas32DistinctCharactersOfThe62() {
        TencentFake fake;
        // An answer without lines still counts as a result, so has_value() holds below.
        fake.reply(200, linesReply({}));
        QSet<QString> nonces;
        for (int i = 0; i < 5; ++i)
            QVERIFY(signedReader::Recognise(m_picture).has_value());
        for (const std::string& body : fake.bodies()) {
            const Pairs fields = parseForm(body);
            // Checked before fields[2] is read, which would be out of range in a shorter body.
            QVERIFY2(fields.size() == 5, body.c_str());
            const QString nonce = fields[2].second;
            QVERIFY2(QRegularExpression("^[0-9a-zA-Z]{32}$").match(nonce).hasMatch(),
                     qPrintable(nonce));
            // A set drops repeats, so 32 members from 32 characters means that none occurs twice
            // within a nonce.
            QCOMPARE(QSet<QChar>(nonce.begin(), nonce.end()).size(), 32);
            nonces << nonce;
        }
        // Five calls must give five different nonces; a generator restarted alike for each call
        // would fail here.
        QCOMPARE(nonces.size(), 5);
    }

    // The stamp is the second of the call, so two calls within one second
    // share it. Each stamp is checked against the clock around its call, which
    // holds however slow the machine is; equal stamps are checked when a pair
    // happened to fall within one second.
    void callsInOneSecondShareTheTimeStamp() {
        TencentFake fake;
        fake.reply(200, linesReply({"a"}));
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qint64 before = QDateTime::currentSecsSinceEpoch();
            signedReader::ocrTencent(m_picture);
            const qint64 between = QDateTime::currentSecsSinceEpoch();
            signedReader::ocrTencent(m_picture);
            const qint64 after = QDateTime::currentSecsSinceEpoch();
            const QList<std::string> bodies = fake.bodies();
            // The bodies of earlier attempts stay in the list, so this attempt's two are the last
            // two.
            QVERIFY2(bodies.size() >= 2, "the service did not get both calls");
            const Pairs first = parseForm(bodies[bodies.size() - 2]);
            const Pairs second = parseForm(bodies.last());
            QVERIFY(first.size() == 5 && second.size() == 5);
            const qint64 firstStamp = first[1].second.toLongLong();
            const qint64 secondStamp = second[1].second.toLongLong();
            QVERIFY2(firstStamp >= before && firstStamp <= between, qPrintable(first[1].second));
            QVERIFY2(secondStamp >= between && secondStamp <= after, qPrintable(second[1].second));
            // The nonce must differ even when the stamps are equal, otherwise two calls in one
            // second would send identical requests.
            QVERIFY(second[2].second != first[2].second);
            // Equal outer readings put both calls in one second. With readings of 100, 100 and 101
            // the second stamp may be either, so another attempt is made. If none of the five
            // fits, the range checks alone decide the test.
            if (before == after) {
                QCOMPARE(secondStamp, firstStamp);
                return;
            }
        }
    }

    void wrongKeyIsRefused() {
        TencentFake fake;
        fake.reply(200, linesReply({"never"}));
        // Set after the fake is built, because its constructor writes the right key. The fake
        // still verifies with appKey, so the two digests differ.
        qputenv("VELDRA_TENCENT_APP_KEY", "zzzz1234eFgH5678");
        presets::setUp();
        try {
            signedReader::ocrTencent(m_picture);
            QFAIL("a refused signature passed for a result");
        } catch (const http::Failure& failure) {
            // The refusal must arrive as a service failure carrying the msg of the reply, although
            // the HTTP exchange itself succeeded.
            QCOMPARE(failure.kind(), http::Failure::Kind::Service);
            QVERIFY2(QString(failure.what()).contains("invalid sign"), failure.what());
        }
    }

    void signatureKnownAnswers_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<QString>("timeStamp");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sign");
        // Digests computed separately with md5sum over the text to be signed.
        QTest::newRow("base64 picture")
            << "q++/vv7A=="
            << "Zx4Hk0qLm9WnB2cT7yRe5uPdJ3sVaG8F"
            << "1500000000" << appKey << "4EA5AC10829A1BD9746F39BCDA095F72";
        // Here the '+' of the key must stay as it is, while the space, tilde and Chinese character
        // of the image are escaped.
        QTest::newRow("space, tilde, UTF-8; key appended raw")
            << "a b~中"
            << "n"
            << "7"
            << "k+y"
            << "72537568867AF4F15151DD8BD6CF382C";
    }
    void signatureKnownAnswers() {
        QFETCH(QString, image);
        QFETCH(QString, nonce);
        QFETCH(QString, timeStamp);
        QFETCH(QString, key);
        QFETCH(QString, sign);
        // Signs without any server. The fields are in the order of sending, where image comes
        // last, so a correct digest already needs the sort.
        const signedReader::FormData formdata{
            {"app_id", appId}, {"time_stamp", timeStamp}, {"nonce_str", nonce}, {"image", image}};
        QCOMPARE(signedReader::GetAccessToken(formdata, key), sign);
        // Sorted by name before signing: the order given does not matter.
        const signedReader::FormData reversed(formdata.rbegin(), formdata.rend());
        QCOMPARE(signedReader::GetAccessToken(reversed, key), sign);
    }

    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("failure"); // empty: no failure; else part of the reason

        QTest::newRow("lines") << 200 << linesReply({"第一行", "second", "3"})
                               << QStringList{"第一行", "second", "3"} << "";
        // Finding no text is a success with no lines, unlike a missing item_list further down.
        QTest::newRow("empty item_list") << 200 << linesReply({}) << QStringList() << "";
        QTest::newRow("repeated text keeps first position")
            << 200 << linesReply({"A", "B", "A", "C"}) << QStringList{"A", "B", "C"} << "";
        // A missing ret is taken as success; only one that is present and not zero refuses.
        QTest::newRow("no ret member")
            << 200 << QByteArray(R"({"data":{"item_list":[{"itemstring":"x"}]}})")
            << QStringList{"x"} << "";
        QTest::newRow("non-zero ret") << 200
                                      << QByteArray(R"({"ret":16394,"msg":"图片没有文字",)"
                                                    R"("data":{"item_list":[]}})")
                                      << QStringList() << "图片没有文字";
        // The fixed text, then the service's own status and words.
        QTest::newRow("status 500") << 500 << linesReply({"x"}) << QStringList()
                                    << "腾讯OCR服务没有给出结果（腾讯OCR返回 HTTP 500";
        // The body is not JSON, so the reason ends after the status instead of complaining about
        // the format.
        QTest::newRow("status 404 HTML") << 404 << QByteArray("<html>404</html>") << QStringList()
                                         << "腾讯OCR服务没有给出结果（腾讯OCR返回 HTTP 404）";
        QTest::newRow("status 503 with a message")
            << 503 << QByteArray(R"({"ret":-1,"msg":"服务繁忙"})") << QStringList()
            << "没有给出结果（腾讯OCR返回 HTTP 503：服务繁忙）";
        QTest::newRow("no data") << 200 << QByteArray(R"({"ret":0,"msg":"ok"})") << QStringList()
                                 << "data";
        QTest::newRow("no item_list")
            << 200 << QByteArray(R"({"ret":0,"data":{"angle":0}})") << QStringList() << "item_list";
        // One malformed element fails the whole answer; it is not skipped.
        QTest::newRow("element without itemstring")
            << 200 << QByteArray(R"({"ret":0,"data":{"item_list":[{"words":[]}]}})")
            << QStringList() << "itemstring";
        QTest::newRow("itemstring not text")
            << 200 << QByteArray(R"({"ret":0,"data":{"item_list":[{"itemstring":5}]}})")
            << QStringList() << "itemstring";
        // The byte 0xff cannot occur in UTF-8, so the answer must be refused rather than shown
        // with a replacement character.
        QTest::newRow("invalid UTF-8")
            << 200
            << QByteArray("{\"ret\":0,\"data\":{\"item_list\":[{\"itemstring\":\"a\xff\"}]}}")
            << QStringList() << "UTF-8";
        QTest::newRow("not JSON") << 200 << QByteArray("{\"ret\":0,") << QStringList() << "JSON";
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        QFETCH(QString, failure);
        TencentFake fake;
        fake.reply(status, body);
        try {
            const QStringList got = words(signedReader::ocrTencent(m_picture));
            // Getting this far means that nothing was thrown, which is wrong for a row that names
            // a reason. Only http::Failure is caught below, so malformed answers must be reported
            // as that type too.
            QVERIFY2(failure.isEmpty(), "no failure");
            QCOMPARE(got, lines);
        } catch (const http::Failure& thrown) {
            QVERIFY2(!failure.isEmpty(), thrown.what());
            QVERIFY2(QString(thrown.what()).contains(failure), thrown.what());
        }
    }

    void repeatedTextHoldsTheLaterElement() {
        TencentFake fake;
        fake.reply(200, linesReply({"A", "B", "A"}));
        const signedReader::Recognition result = signedReader::Recognise(m_picture);
        QVERIFY(result.has_value());
        // The elements are A with x 0, B with x 1 and A with x 2. The second A replaces the value
        // of the first but not its place, so the keys stay A, B and x reads 2.
        QCOMPARE(result->keys(), QStringList({"A", "B"}));
        const QJsonObject a = result->value("A");
        QCOMPARE(a.value("itemcoord").toArray().at(0).toObject().value("x").toInt(), 2);
    }

    void statusOtherThan200IsAbsent() {
        TencentFake fake;
        fake.reply(502, linesReply({"x"}));
        // Recognise reports a bad status by an absent result and does not throw; ocrTencent turns
        // the same case into a failure, as the status rows above show.
        QVERIFY(!signedReader::Recognise(m_picture).has_value());
    }

    void hungServiceHitsTheTimeLimit() {
        TencentFake fake;
        fake.hangs();
        // Shortened so that the test need not wait for the usual limits; cleanup() puts those
        // back.
        http::setTimeLimits({1000, 1000});
        QVERIFY_EXCEPTION_THROWN(signedReader::ocrTencent(m_picture), http::Failure);
    }

    void missingCredentialsFailBeforeSending() {
        TencentFake fake;
        fake.reply(200, linesReply({"x"}));
        qputenv("VELDRA_TENCENT_APP_KEY", "");
        // The presets are set up again after the constructor did so with a full set of
        // credentials. The message must name the variable the user has to fill in.
        presets::setUp();
        try {
            signedReader::ocrTencent(m_picture);
            QFAIL("sent without a key");
        } catch (const http::Failure& failure) {
            QVERIFY2(QString(failure.what()).contains("VELDRA_TENCENT_APP_KEY"), failure.what());
        }
        QVERIFY(fake.bodies().isEmpty());
    }

    void missingPictureFails() {
        TencentFake fake;
        fake.reply(200, linesReply({"x"}));
        // Any standard exception will do here, since the failure comes from the file and not from
        // the service. The picture must be read before anything is sent.
        QVERIFY_EXCEPTION_THROWN(signedReader::ocrTencent(m_dir.filePath("none.jpg")),
                                 std::exception);
        QVERIFY(fake.bodies().isEmpty());
    }
};

// Q_OBJECT stands in a source file here, so the generated moc file has to be included below, after
// the class.
VELDRA_TEST_MAIN_WITH(SignedReaderTest, setUpModules)
#include "tst_signedReader.moc"
