// The HTTP layer: trust, time limits, failures, proxies and what goes on the wire.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/support/fakeService.h"
#include "tests/support/testMain.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testSupport::FakeService;

// QTest::addColumn() and QFETCH carry row values by meta type, and exchangeFailures_data() has a
// column of this enum. The macro must stand outside any namespace and ahead of that use.
Q_DECLARE_METATYPE(http::Failure::Kind)

namespace {

void setUpModules() {
    presets::setUp();
    http::setUp();
}

// Changing the variable is not enough: presets::setUp() has to run afterwards to read it again.
// The variable belongs to the whole process, so a test that sets it affects the next one until
// cleanup() clears it.
void trustTestCertificate(bool trust) {
    if (trust)
        qputenv("VELDRA_CA_BUNDLE", FakeService::caBundlePath().toLocal8Bit());
    else
        qunsetenv("VELDRA_CA_BUNDLE");
    presets::setUp();
}

// What a fake saw of the last request.
struct Seen {
    // record() runs on the fake server's thread while the test body runs on its own, hence the
    // lock. The handlers call record() before they fill in the reply, so the fields already
    // describe the request when the client call returns.
    std::mutex lock;
    int requests = 0;
    std::string target;
    std::string body;
    httplib::Headers headers;
    httplib::MultipartFormDataMap files;

    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> guard(lock);
        ++requests;
        target = req.target;
        body = req.body;
        headers = req.headers;
        files = req.files;
    }
    // httplib compares header names without regard to case. "(none)" tells a header that was not
    // sent from one sent empty, which the check for "Expect" relies on.
    std::string header(const char* name) {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = headers.find(name);
        return it == headers.end() ? std::string("(none)") : it->second;
    }
};

// Returns the failure's message, or a null string when the call went through. *kind is written
// only when http::Failure is caught, so callers initialise it and check the message first.
// Exceptions of other types pass through to Qt Test.
QString failureOf(const std::function<void()>& call, http::Failure::Kind* kind) {
    try {
        call();
    } catch (const http::Failure& failure) {
        *kind = failure.kind();
        return QString::fromStdString(failure.what());
    }
    return QString();
}

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed. A
    // failed QVERIFY or QCOMPARE returns from the test at once, so time limits and the certificate
    // variable have to be restored here and not at the end of a test.
    void cleanup() {
        http::setTimeLimits({});
        trustTestCertificate(false);
    }

    void tlsWithTrustedTestCertificate() {
        FakeService service(FakeService::Scheme::Https);
        Seen seen;
        service.server().Get("/hello", [&](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        service.start();
        trustTestCertificate(true);

        const http::Response response =
            http::get(http::serviceUrl("https", service.host(), "/hello"));
        QCOMPARE(response.status, 404L); // a status is the caller's business, not a failure
        QCOMPARE(response.body, QByteArray("gone"));
        QCOMPARE(QString::fromStdString(seen.header("User-Agent")),
                 QStringLiteral("Veldra/") + presets::appVision);
    }

    // A test service's port is its own: a second socket asking to share it
    // (as httplib's default SO_REUSEPORT allows) is refused, so parallel
    // tests never answer each other's requests.
    void fakePortsAreNotShared() {
        for (const FakeService::Scheme scheme :
             {FakeService::Scheme::Http, FakeService::Scheme::Https}) {
            FakeService service(scheme);
            service.start();
            // On Linux two sockets share a port through SO_REUSEPORT only if both set it. This one
            // does, so bind() is refused only as long as the fake's listener did not.
            const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QVERIFY(other >= 0);
            const int yes = 1;
            ::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(service.port()));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The result is kept and the socket closed before the comparison, because a failing
            // QCOMPARE returns at once and would leave the descriptor open.
            const int bound = ::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ::close(other);
            QCOMPARE(bound, -1);
        }
    }

    void untrustedCertificateFails() {
        FakeService service(FakeService::Scheme::Https);
        Seen seen;
        service.server().Get(
            "/hello", [&](const httplib::Request& req, httplib::Response&) { seen.record(req); });
        service.start();
        trustTestCertificate(false);

        // Value-initialised because failureOf() leaves it alone when nothing is thrown; the
        // message is therefore checked before the kind.
        http::Failure::Kind kind{};
        const QString reason = failureOf(
            [&] { http::get(http::serviceUrl("https", service.host(), "/hello")); }, &kind);
        QVERIFY2(!reason.isEmpty(), "an unknown certificate was accepted");
        QCOMPARE(kind, http::Failure::Kind::Certificate);
        QVERIFY2(reason.contains(QStringLiteral("证书不受信任")), qPrintable(reason));
        // The certificate is judged during the TLS handshake, before any HTTP is sent, so the
        // handler must not have run at all.
        QCOMPARE(seen.requests, 0);
    }

    void exchangeFailures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reasonContains");
        QTest::addColumn<http::Failure::Kind>("expectedKind");
        // The second column is a fragment of the user's message: 网络请求失败 is "network request
        // failed", 超时 is "timed out" and 证书 is "certificate". Fragments leave the rest of the
        // wording free to change.
        QTest::newRow("connection refused") << "refused"
                                            << "网络请求失败" << http::Failure::Kind::Network;
        QTest::newRow("hung service") << "hung"
                                      << "超时" << http::Failure::Kind::Timeout;
        QTest::newRow("extra certificate file missing")
            << "no bundle"
            << "证书" << http::Failure::Kind::Certificate;
        // Named as the file's fault, not as a server that is not trusted.
        QTest::newRow("extra certificate file of garbage")
            << "garbage bundle"
            << "（VELDRA_CA_BUNDLE）无法使用：文件里没有 PEM 格式的证书"
            << http::Failure::Kind::Certificate;
        QTest::newRow("extra certificate damaged")
            << "damaged bundle"
            << "（VELDRA_CA_BUNDLE）无法使用：第 1 个证书已损坏"
            << http::Failure::Kind::Certificate;
    }
    void exchangeFailures() {
        QFETCH(QString, situation);
        QFETCH(QString, reasonContains);
        QFETCH(http::Failure::Kind, expectedKind);
        // Every row starts from a running HTTPS service with a trusted certificate, and then one
        // thing is spoiled. The failure can so be put down to the situation under test.
        FakeService service(FakeService::Scheme::Https);
        service.server().Post("/ocr",
                              [&](const httplib::Request&, httplib::Response&) { service.hang(); });
        service.start();
        trustTestCertificate(true);
        // Read before the service may be stopped, so that the "refused" row still addresses the
        // port that was just given up.
        QString host = service.host();
        if (situation == "refused") {
            service.stop();
        } else if (situation == "hung") {
            // Shorter limits keep this row from waiting out the default ones on a handler that
            // does not answer.
            http::setTimeLimits({1000, 1000});
        } else if (situation == "no bundle") {
            qputenv("VELDRA_CA_BUNDLE", "/nonexistent/veldra-ca.pem");
            presets::setUp();
        } else {
            QFile good(FakeService::caBundlePath());
            QVERIFY(good.open(QIODevice::ReadOnly));
            QByteArray pem = good.readAll();
            // Garbage has no PEM markers at all. The damaged bundle keeps its markers, but the
            // byte 40 places before the first "-----END" becomes '*', which is not a base64
            // character. The two rows thus reach different messages: no certificate found, and
            // certificate number 1 damaged.
            if (situation == "garbage bundle")
                pem = QByteArray("\xef\xbb\xbfnot a certificate at all\n").repeated(20);
            else
                pem[pem.indexOf("-----END") - 40] = '*';
            QFile bad(m_dir.filePath(situation + QStringLiteral(".pem")));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(pem);
            // Closing writes out buffered bytes, so the file is complete before the settings that
            // name it are read again.
            bad.close();
            qputenv("VELDRA_CA_BUNDLE", bad.fileName().toLocal8Bit());
            presets::setUp();
        }

        http::Failure::Kind kind{};
        const QString reason = failureOf(
            [&] { http::postForm(http::serviceUrl("https", host, "/ocr"), "a=1"); }, &kind);
        QVERIFY2(!reason.isEmpty(), "no failure");
        QCOMPARE(kind, expectedKind);
        QVERIFY2(reason.contains(reasonContains), qPrintable(reason));
    }

    // The limit itself is still accepted: a body of maximumReplyBytes passes and one of
    // maximumReplyBytes + 1 fails. QFETCH needs the exact column type, so the constant and the
    // column must both stay int.
    void replySizeIsBounded_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << http::maximumReplyBytes << true;
        QTest::newRow("one byte over") << http::maximumReplyBytes + 1 << false;
    }
    void replySizeIsBounded() {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        FakeService service;
        service.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(size_t(size), 'x'), "text/plain");
        });
        service.start();
        http::Failure::Kind kind{};
        // -1 cannot be a body size, so a call that never delivered a body is not mistaken for an
        // empty reply. The lambda assigns it only if get() returns.
        int received = -1;
        const QString reason = failureOf(
            [&] {
                received = http::get(http::serviceUrl("http", service.host(), "/big")).body.size();
            },
            &kind);
        if (accepted) {
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
            QCOMPARE(received, size);
        } else {
            QVERIFY2(!reason.isEmpty(), "an oversized reply was taken whole");
            // An oversized reply counts as a network failure; it has no kind of its own.
            QCOMPARE(kind, http::Failure::Kind::Network);
            QVERIFY2(reason.contains(QStringLiteral("回复超过")), qPrintable(reason));
        }
    }

    void postFormSendsTheBodyAsIs() {
        FakeService service;
        Seen seen;
        service.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.set_content("{}", "application/json");
        });
        service.start();

        // The fake refuses form bodies over 8 KB.
        const QByteArray body = "image=" + QByteArray(8000, 'A') + "&sign=%2B";
        const http::Response response =
            http::postForm(http::serviceUrl("http", service.host(), "/form"), body);
        QCOMPARE(response.status, 200L);
        // "%2B" must arrive as these three characters. Decoding it would give "+", and encoding it
        // again would give "%252B". The body is 6 + 8000 + 9 = 8015 bytes, just under the fake's
        // limit.
        QCOMPARE(QByteArray::fromStdString(seen.body), body);
        QCOMPARE(seen.header("Content-Type"), std::string("application/x-www-form-urlencoded"));
    }

    void multipartCarriesExactlyTheGivenParts() {
        FakeService service;
        Seen seen;
        service.server().Post("/up", [&](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.set_content("ok", "text/plain");
        });
        service.start();

        // Holds every byte value from 0 to 255, so a NUL taken as the end of the text, or a
        // changed line ending, would show in the comparison.
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary += static_cast<char>(i);
        // Looks like the start of a multipart delimiter inside the data; only the real boundary
        // may end the part.
        binary += "\r\n--not-the-boundary\r\n";
        // Large enough that curl would otherwise ask "Expect: 100-continue" and wait.
        binary += QByteArray(2 * 1024 * 1024, 'J');
        // The three parts cover a file name with a type, a file name without one, and neither. The
        // null strings compare equal to the empty ones the server reports.
        const QList<http::Part> parts{{"pic", "./screenshot.jpg", "image/jpg", binary},
                                      {"pic_path", "1.jpg", QString(), "jpeg bytes"},
                                      {"note", QString(), QString(), "plain 值"}};
        http::postMultipart(http::serviceUrl("http", service.host(), "/up"), parts);

        // The map keeps repeated names as separate entries, so the count also shows a part sent
        // twice.
        QCOMPARE(seen.files.size(), size_t(3));
        for (const http::Part& part : parts) {
            const auto it = seen.files.find(part.name.toStdString());
            QVERIFY2(it != seen.files.end(), qPrintable(part.name));
            QCOMPARE(QString::fromStdString(it->second.filename), part.fileName);
            // No content type invented from the file name.
            QCOMPARE(QString::fromStdString(it->second.content_type), part.contentType);
            QCOMPARE(QByteArray::fromStdString(it->second.content), part.data);
        }
        // rfind() with position 0 tests for a prefix; the boundary after it may differ from one
        // request to the next.
        QVERIFY(seen.header("Content-Type").rfind("multipart/form-data; boundary=", 0) == 0);
        QCOMPARE(seen.header("Expect"), std::string("(none)"));
    }

    void proxyFromEnvironment() {
        FakeService proxy;
        Seen seen;
        // A client sends a proxy the full URL in the request line, not just the path, so the
        // pattern has to match any target.
        proxy.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.set_content("via proxy", "text/plain");
        });
        proxy.start();
        // An exclusion list from the surrounding environment could make the client pass the proxy
        // by. Both spellings are saved and cleared because curl reads either.
        const QByteArray noProxy = qgetenv("no_proxy"), noProxyUpper = qgetenv("NO_PROXY");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        qputenv("http_proxy", ("http://" + proxy.host()).toLatin1());

        // The name is never resolved: the proxy on 127.0.0.1 receives the request.
        http::Response response;
        QString reason;
        // The failure is caught here and reported only after the environment lines below. A check
        // placed earlier could return and leave http_proxy set for the tests that follow.
        try {
            response = http::get("http://ocr.service.test/v2/ocr/json?x=1");
        } catch (const http::Failure& failure) {
            reason = QString::fromStdString(failure.what());
        }
        qunsetenv("http_proxy");
        qputenv("no_proxy", noProxy);
        qputenv("NO_PROXY", noProxyUpper);

        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QCOMPARE(response.body, QByteArray("via proxy"));
        // The host and the query must both be in the target, since the proxy has nothing else to
        // tell it where the request should go.
        QCOMPARE(seen.target, std::string("http://ocr.service.test/v2/ocr/json?x=1"));
    }

    // The rules are those of HTML forms, not of general URL encoding: a space becomes "+" and "~"
    // is escaped, so "a b~" gives "a+b%7E". Text is escaped byte by byte in UTF-8, which makes
    // three escapes of "中".
    void formEncoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("kept as is") << "AZaz09_.-" << QByteArray("AZaz09_.-");
        QTest::newRow("base64 signs") << "q+/v==" << QByteArray("q%2B%2Fv%3D%3D");
        QTest::newRow("space and tilde") << "a b~" << QByteArray("a+b%7E");
        QTest::newRow("reserved") << "&=?#%" << QByteArray("%26%3D%3F%23%25");
        QTest::newRow("UTF-8 bytes") << "中" << QByteArray("%E4%B8%AD");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void formEncoding() {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(http::formEncode(text), encoded);
        // Names and values are both encoded while the joining "=" and "&" stay bare: "&=?#%" as
        // name and value gives "%26%3D%3F%23%25=%26%3D%3F%23%25&b=1". The empty row gives "=&b=1",
        // so an empty field is not dropped.
        QCOMPARE(http::formEncode(http::Fields{{text, text}, {"b", "1"}}),
                 encoded + '=' + encoded + "&b=1");
    }

    // Every service host (translation and online OCR alike, from the
    // VELDRA_*_HOST variables) is a host and nothing more.
    void serviceHostsAreHostsOnly_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("taken");
        QTest::newRow("name") << "api.ai.qq.com" << true;
        QTest::newRow("address and port") << "127.0.0.1:8443" << true;
        QTest::newRow("IPv6 and port") << "[::1]:8443" << true;
        // Glued into a URL, such a host would change its structure: here the path "/p" would end
        // up inside the query, as "/evil?x=/p".
        QTest::newRow("a path and a query") << "127.0.0.1:8443/evil?x=" << false;
        QTest::newRow("user information") << "user:pw@127.0.0.1" << false;
        QTest::newRow("a fragment") << "127.0.0.1#x" << false;
        QTest::newRow("a line break") << "127.0.0.1\r\nX: y" << false;
        QTest::newRow("empty") << "" << false;
    }
    void serviceHostsAreHostsOnly() {
        QFETCH(QString, host);
        QFETCH(bool, taken);
        // A refused host makes serviceUrl() throw before the comparison. Reaching QVERIFY(taken)
        // means the host was accepted, and reaching the handler means it was refused, so each
        // outcome is checked against the row.
        try {
            QCOMPARE(http::serviceUrl(QStringLiteral("https"), host, QStringLiteral("/p")),
                     QStringLiteral("https://") + host + QStringLiteral("/p"));
            QVERIFY(taken);
        } catch (const http::Failure& f) {
            QVERIFY2(!taken, f.what());
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
        }
    }
};

VELDRA_TEST_MAIN_WITH(HttpClientTest, setUpModules)
#include "tst_httpClient.moc"
