// Who may call the local HTTP API: the token refused and accepted, kept in
// a private file of the runtime folder that is replaced, never followed, and
// compared in constant time; only this machine's names as Host; web pages
// only from the origins the user allowed; its port its own, on every
// loopback address.
#include "app/moduleSetUp.h"
#include "flows/operationGate.h"
#include "remote/apiToken.h"
#include "remote/httpApi.h"
#include "remote/remoteRequests.h"
#include "settings/ini.h"
#include "tests/remote/httpCalls.h"
#include "tests/support/testMain.h"

#include <QFileInfo>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

using httpCalls::Answer;
using httpCalls::Call;

namespace {

void setUp() {
    setUpModules();
    ini::init();
}

} // namespace

class HttpAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationGate> m_gate;
    std::unique_ptr<RemoteRequests> m_requests;
    std::unique_ptr<HttpApi> m_api;

    Call authorized(Call call = {}) const {
        call.headers.emplace("Authorization", "Bearer " + m_api->token().toStdString());
        return call;
    }
    Answer send(const Call& call) {
        std::future<Answer> answer = httpCalls::sent(call, m_api->port());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(httpCalls::ready(answer), 120000); }();
        return answer.get();
    }
    void restart() {
        m_api->stop();
        QCOMPARE(m_api->start(0), QString());
    }

private slots:
    void initTestCase() {
        m_gate = std::make_unique<OperationGate>();
        m_requests = std::make_unique<RemoteRequests>(*m_gate, [] {
            return requestOptions::Recognition{ids::Engine::tesseract, ids::Language::en};
        });
        m_api = std::make_unique<HttpApi>(*m_requests);
        QCOMPARE(m_api->start(0), QString());
    }
    void cleanupTestCase() {
        m_api.reset();
        m_requests.reset();
    }

    void tokenChecked_data() {
        QTest::addColumn<QString>("authorization"); // "TOKEN" stands for the token
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QString() << 401;
        QTest::newRow("wrong") << "Bearer 0123456789012345678901234567890123456789abc" << 401;
        QTest::newRow("cut short") << "Bearer TOKEN-cut" << 401;
        QTest::newRow("other scheme") << "Basic TOKEN" << 401;
        QTest::newRow("empty") << "Bearer " << 401;
        QTest::newRow("right") << "Bearer TOKEN" << 200;
        QTest::newRow("scheme in lower case") << "bearer TOKEN" << 200;
    }
    void tokenChecked() {
        QFETCH(QString, authorization);
        QFETCH(int, status);
        Call call;
        QString header = authorization;
        header.replace(QStringLiteral("TOKEN-cut"), QString::fromLatin1(m_api->token().left(20)));
        header.replace(QStringLiteral("TOKEN"), QString::fromLatin1(m_api->token()));
        if (!header.isNull())
            call.headers.emplace("Authorization", header.toStdString());
        const Answer answer = send(call);
        QCOMPARE(answer.status, status);
        if (status == 401) {
            QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("token"));
            QVERIFY(!answer.json.value(QStringLiteral("error")).toString().isEmpty());
            QCOMPARE(answer.header("WWW-Authenticate"), QStringLiteral("Bearer"));
        } else {
            QCOMPARE(answer.json.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        }
    }

    // The token lives in a 0600 file of the 0700 runtime folder; a restart
    // keeps it, 更换 replaces it and the old one stops working.
    void tokenKeptPrivately() {
        const QString path = apiToken::filePath();
        QCOMPARE(QFileInfo(path).path(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), m_api->token());
        QCOMPARE(m_api->token().size(), 43);

        const QByteArray before = m_api->token();
        restart();
        QCOMPARE(m_api->token(), before);
        QCOMPARE(m_api->renewToken(), QString());
        QVERIFY(m_api->token() != before);
        Call old;
        old.headers.emplace("Authorization", "Bearer " + before.toStdString());
        QCOMPARE(send(old).status, 401);
        QCOMPARE(send(authorized()).status, 200);
    }

    // What stands at the token's path is replaced, never used or written through.
    void tokenFileReplaced_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("open to others") << "open";
        QTest::newRow("not a token") << "garbage";
    }
    void tokenFileReplaced() {
        QFETCH(QString, what);
        m_api->stop();
        const QString path = apiToken::filePath();
        QFile::remove(path);
        const QByteArray planted = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        {
            QFile file(what == QLatin1String("link") ? victim : path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(what == QLatin1String("garbage") ? "not a token\n" : planted + '\n');
        }
        if (what == QLatin1String("link"))
            QVERIFY(QFile::link(victim, path));
        if (what == QLatin1String("open"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadOther | QFile::ReadGroup));
        QCOMPARE(m_api->start(0), QString());
        QVERIFY(m_api->token() != planted);
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(int(info.st_mode & 0777), 0600);
        if (what == QLatin1String("link")) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), planted + '\n');
        }
        QCOMPARE(send(authorized()).status, 200);
    }

    void tokenComparedWhole_data() {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << QByteArray("secret") << QByteArray("secret") << true;
        QTest::newRow("prefix") << QByteArray("secr") << QByteArray("secret") << false;
        QTest::newRow("longer") << QByteArray("secret!") << QByteArray("secret") << false;
        QTest::newRow("last byte") << QByteArray("secreT") << QByteArray("secret") << false;
        QTest::newRow("empty token") << QByteArray() << QByteArray() << false;
    }
    void tokenComparedWhole() {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, token);
        QFETCH(bool, matches);
        QCOMPARE(apiToken::matches(given, token), matches);
    }

    // Only requests addressed to this machine's own names: a page whose name
    // was pointed at 127.0.0.1 (DNS rebinding) sends its own.
    void hostChecked_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1") << "127.0.0.1:PORT" << 200;
        QTest::newRow("localhost") << "localhost:PORT" << 200;
        QTest::newRow("another name") << "evil.example:PORT" << 403;
        QTest::newRow("another port") << "127.0.0.1:1" << 403;
    }
    void hostChecked() {
        QFETCH(QString, host);
        QFETCH(int, status);
        Call call = authorized();
        call.headers.emplace("Host",
                             QString(host)
                                 .replace(QStringLiteral("PORT"), QString::number(m_api->port()))
                                 .toStdString());
        const Answer answer = send(call);
        QCOMPARE(answer.status, status);
        if (status == 403)
            QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("host"));
    }

    // Requests from web pages carry an Origin: refused unless the user allowed it.
    void originChecked_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("status");
        QTest::newRow("no origin") << "GET" << QString() << 200;
        QTest::newRow("allowed") << "GET"
                                 << "https://allowed.example" << 200;
        QTest::newRow("allowed, written otherwise") << "GET"
                                                    << "HTTPS://Allowed.example" << 200;
        QTest::newRow("another page") << "GET"
                                      << "https://evil.example" << 403;
        QTest::newRow("a file page") << "GET"
                                     << "null" << 403;
        QTest::newRow("preflight, allowed") << "OPTIONS"
                                            << "https://allowed.example" << 204;
        QTest::newRow("preflight, another page") << "OPTIONS"
                                                 << "https://evil.example" << 403;
    }
    void originChecked() {
        QFETCH(QString, method);
        QFETCH(QString, origin);
        QFETCH(int, status);
        m_api->setAllowedOrigins({QStringLiteral("https://allowed.example/")});
        Call call = authorized();
        call.method = method.toStdString();
        if (method == QLatin1String("OPTIONS")) {
            call = Call{};
            call.method = "OPTIONS";
            call.path = "/ocr";
        }
        if (!origin.isNull())
            call.headers.emplace("Origin", origin.toStdString());
        const Answer answer = send(call);
        QCOMPARE(answer.status, status);
        if (status == 403)
            QCOMPARE(answer.json.value(QStringLiteral("code")).toString(),
                     QStringLiteral("origin"));
        if (status != 403 && !origin.isNull())
            QCOMPARE(answer.header("Access-Control-Allow-Origin"), origin);
        if (status == 204)
            QVERIFY(answer.header("Access-Control-Allow-Headers").contains(u"Authorization"));
        m_api->setAllowedOrigins({});
    }

    // A port in use, by another Veldra too, is said, never shared.
    void portInUseRefused() {
        HttpApi other(*m_requests);
        const QString problem = other.start(m_api->port());
        QVERIFY(problem.contains(QString::number(m_api->port())));
        QVERIFY(!other.serving());
        QCOMPARE(send(authorized()).status, 200);
    }

    // Every address it names answers ([::1] too, where the machine has IPv6).
    void answersOnEveryLoopback() {
        const QStringList addresses = m_api->addresses();
        QVERIFY(addresses.contains(QStringLiteral("http://127.0.0.1:%1").arg(m_api->port())));
        for (const QString& address : addresses) {
            const QUrl url(address);
            Call call = authorized();
            call.address = url.host().toStdString();
            const std::string shown =
                url.host().contains(u':') ? "[" + call.address + "]" : call.address;
            call.headers.emplace("Host", shown + ":" + std::to_string(m_api->port()));
            QCOMPARE(send(call).status, 200);
        }
    }
};

VELDRA_TEST_MAIN_WITH(HttpAccessTest, setUp)
#include "tst_httpAccess.moc"
