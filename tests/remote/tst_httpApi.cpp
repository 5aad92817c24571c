// The local HTTP API on 127.0.0.1, served by the real RemoteRequests and the
// real engines: the token refused and accepted and kept in a private file,
// the Host and Origin checks, bodies over the bound, requests taking turns
// and too many at once, and a stop that leaves nobody waiting. Translation
// goes to the fake services on 127.0.0.1.
#include "app/moduleSetUp.h"
#include "flows/operationGate.h"
#include "remote/apiToken.h"
#include "remote/httpApi.h"
#include "remote/httpRoutes.h"
#include "remote/remoteRequests.h"
#include "settings/ini.h"
#include "tests/fakes/fakeServices.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <future>
#include <memory>

#include <sys/stat.h>

using testSupport::FakeServices;

namespace {

struct Answer {
    int status = 0; // 0: no answer at all
    QJsonObject json;
    httplib::Headers headers;
    QString header(const char* name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? QString() : QString::fromStdString(found->second);
    }
};

struct Call {
    std::string method = "GET";
    std::string path = "/health";
    httplib::Headers headers;
    std::string body;
    std::string contentType = "application/json";
    bool chunked = false;
    std::string address = "127.0.0.1";
};

Answer perform(const Call& call, int port) {
    httplib::Client client(call.address, port);
    client.set_read_timeout(120);
    client.set_write_timeout(60);
    const auto request = [&]() -> httplib::Result {
        if (call.method == "GET")
            return client.Get(call.path.c_str(), call.headers);
        if (call.method == "OPTIONS")
            return client.Options(call.path.c_str(), call.headers);
        if (call.chunked)
            return client.Post(
                call.path.c_str(), call.headers,
                [&body = call.body](size_t offset, httplib::DataSink& sink) {
                    const size_t piece = std::min<size_t>(64 << 10, body.size() - offset);
                    if (piece)
                        sink.write(body.data() + offset, piece);
                    if (offset + piece >= body.size())
                        sink.done();
                    return true;
                },
                call.contentType.c_str());
        return client.Post(call.path.c_str(), call.headers, call.body, call.contentType.c_str());
    };
    const httplib::Result result = request();
    Answer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.headers = result->headers;
    answer.json = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    return answer;
}

// Requests run off the GUI thread, whose event loop the API needs meanwhile.
std::future<Answer> sent(const Call& call, int port) {
    return std::async(std::launch::async, [call, port] { return perform(call, port); });
}

bool ready(const std::future<Answer>& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

QByteArray png(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QByteArray picture(const QString& text) {
    return png(testSupport::textPicture({text}, testSupport::latinFont, 24));
}

QString readLines(const QJsonObject& json) {
    QStringList texts;
    for (const QJsonValue& line : json.value(QStringLiteral("lines")).toArray())
        texts << line.toObject().value(QStringLiteral("text")).toString();
    return texts.join(u'\n');
}

std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void setUp() {
    setUpModules();
    ini::init();
}

} // namespace

class HttpApiTest : public QObject {
    Q_OBJECT

    FakeServices m_fakes;
    std::unique_ptr<OperationGate> m_gate;
    std::unique_ptr<RemoteRequests> m_requests;
    std::unique_ptr<HttpApi> m_api;

    Call authorized(Call call = {}) const {
        call.headers.emplace("Authorization", "Bearer " + m_api->token().toStdString());
        return call;
    }
    Answer send(const Call& call) {
        std::future<Answer> answer = sent(call, m_api->port());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(ready(answer), 120000); }();
        return answer.get();
    }
    void restart() {
        m_api->stop();
        QCOMPARE(m_api->start(0), QString());
    }

private slots:
    void initTestCase() {
        m_fakes.use();
        m_fakes.configure(FakeServices::Service::Libre, true);
        m_gate = std::make_unique<OperationGate>();
        m_requests = std::make_unique<RemoteRequests>(*m_gate, [] {
            return requestOptions::Recognition{ids::Engine::tesseract, ids::Language::en};
        });
        m_api = std::make_unique<HttpApi>(*m_requests);
        QCOMPARE(m_api->start(0), QString());
        QVERIFY(m_api->serving());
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

    // Bodies over the bound are refused, whether their size is declared or
    // they come in chunks, and the client reads the refusal.
    void bodyBounded_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked");
        const qint64 translation = httpRoutes::maximumTranslationBody + 1;
        QTest::newRow("translation, declared") << "/translate" << translation << false;
        QTest::newRow("translation, in chunks") << "/translate" << translation << true;
        QTest::newRow("picture, in chunks") << "/ocr" << httpRoutes::maximumPictureBody + 1 << true;
    }
    void bodyBounded() {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        Call call = authorized();
        call.method = "POST";
        call.path = path.toStdString();
        call.body = std::string(size_t(size), 'x');
        call.contentType = path == QLatin1String("/ocr") ? "image/png" : "application/json";
        call.chunked = chunked;
        const Answer answer = send(call);
        QCOMPARE(answer.status, 413);
        QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("tooLarge"));
        QCOMPARE(send(authorized()).status, 200); // and it goes on serving
    }

    // A picture's bytes, or base64 in JSON (a data: URL too), give the JSON
    // of veldra-ocr --json; what is no picture or no option is refused.
    void recognizes_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("status");
        QTest::newRow("bytes") << "bytes" << 200;
        QTest::newRow("bytes, engine in the query") << "query" << 200;
        QTest::newRow("base64 in JSON") << "json" << 200;
        QTest::newRow("data URL in JSON") << "dataUrl" << 200;
        QTest::newRow("no picture") << "noPicture" << 400;
        QTest::newRow("not base64") << "badBase64" << 400;
        QTest::newRow("not JSON") << "badJson" << 400;
        QTest::newRow("unknown engine") << "badEngine" << 400;
        QTest::newRow("layout 表格") << "table" << 200;
        QTest::newRow("unknown layout") << "badLayout" << 400;
    }
    void recognizes() {
        QFETCH(QString, form);
        QFETCH(int, status);
        const QByteArray bytes = picture(QStringLiteral("Veldra reads pictures"));
        Call call = authorized();
        call.method = "POST";
        call.path = "/ocr";
        call.contentType = "image/png";
        call.body = bytes.toStdString();
        const QString base64 = QString::fromLatin1(bytes.toBase64());
        if (form == QLatin1String("query"))
            call.path = "/ocr?engine=Tesseract&language=%E8%8B%B1%E6%96%87"; // 英文
        if (form == QLatin1String("table"))
            call.path = "/ocr?layout=table";
        if (form == QLatin1String("badLayout"))
            call.path = "/ocr?layout=sideways";
        if (form == QLatin1String("json") || form == QLatin1String("dataUrl") ||
            form == QLatin1String("badBase64") || form == QLatin1String("badEngine")) {
            call.contentType = "application/json";
            QJsonObject object{{QStringLiteral("image"), base64}};
            if (form == QLatin1String("dataUrl"))
                object[QStringLiteral("image")] = QStringLiteral("data:image/png;base64,") + base64;
            if (form == QLatin1String("badBase64"))
                object[QStringLiteral("image")] = QStringLiteral("*not base64*");
            if (form == QLatin1String("badEngine"))
                object[QStringLiteral("engine")] = QStringLiteral("no such engine");
            call.body = json(object);
        }
        if (form == QLatin1String("noPicture"))
            call.body = "this is text, not a picture";
        if (form == QLatin1String("badJson")) {
            call.contentType = "application/json";
            call.body = "{\"image\": ";
        }
        const Answer answer = send(call);
        QCOMPARE(answer.status, status);
        if (status == 200) {
            QCOMPARE(readLines(answer.json), QStringLiteral("Veldra reads pictures"));
            QCOMPARE(answer.json.value(QStringLiteral("engine")).toString(),
                     QStringLiteral("Tesseract"));
            QCOMPARE(answer.json.value(QStringLiteral("leftMachine")).toBool(true), false);
            // The text as the layout makes it, as veldra-ocr --json gives it.
            QCOMPARE(answer.json.value(QStringLiteral("text")).toString(),
                     QStringLiteral("Veldra reads pictures"));
            const bool table = form == QLatin1String("table");
            QCOMPARE(answer.json.value(QStringLiteral("layout")).toString(),
                     table ? QStringLiteral("table") : QStringLiteral("auto"));
            QCOMPARE(answer.json.contains(QStringLiteral("table")), table);
        } else {
            QVERIFY(!answer.json.value(QStringLiteral("error")).toString().isEmpty());
            QCOMPARE(answer.json.value(QStringLiteral("code")).toString(),
                     QStringLiteral("badRequest"));
        }
    }

    // Requests that come together are recognised one after the other, each
    // answered with its own picture's lines.
    void requestsTakeTurns() {
        const QStringList words{QStringLiteral("First picture here"),
                                QStringLiteral("Second picture here"),
                                QStringLiteral("Third picture here")};
        std::vector<std::future<Answer>> answers;
        for (const QString& text : words) {
            Call call = authorized();
            call.method = "POST";
            call.path = "/ocr";
            call.contentType = "image/png";
            call.body = picture(text).toStdString();
            answers.push_back(sent(call, m_api->port()));
        }
        for (int i = 0; i < words.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(ready(answers[size_t(i)]), 120000);
            const Answer answer = answers[size_t(i)].get();
            QCOMPARE(answer.status, 200);
            QCOMPARE(readLines(answer.json), words.at(i));
        }
        QVERIFY(!m_gate->busy());
    }

    void translates() {
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
        Call call = authorized();
        call.method = "POST";
        call.path = "/translate";
        call.body = json({{QStringLiteral("text"), QStringLiteral("hello there")},
                          {QStringLiteral("from"), QStringLiteral("英语")},
                          {QStringLiteral("to"), QStringLiteral("中文")},
                          {QStringLiteral("service"), QStringLiteral("LibreTranslate")}});
        const Answer answer = send(call);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json.value(QStringLiteral("text")).toString(),
                 QStringLiteral("HELLO THERE"));
        QCOMPARE(answer.json.value(QStringLiteral("service")).toString(),
                 QStringLiteral("LibreTranslate"));

        call.body = json({{QStringLiteral("text"), QStringLiteral("hello")},
                          {QStringLiteral("from"), QStringLiteral("克林贡语")},
                          {QStringLiteral("to"), QStringLiteral("中文")}});
        const Answer refused = send(call);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.json.value(QStringLiteral("error")).toString().contains(u"克林贡语"));
    }

    // A port in use, by another Veldra too, is said, never shared.
    void portInUseRefused() {
        HttpApi other(*m_requests);
        const QString problem = other.start(m_api->port());
        QVERIFY(problem.contains(QString::number(m_api->port())));
        QVERIFY(!other.serving());
        QCOMPARE(send(authorized()).status, 200);
    }

    void unknownPathAnswered() {
        Call call = authorized();
        call.path = "/nothing";
        const Answer answer = send(call);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("notFound"));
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

    // Beyond the requests at work the next is refused at once; a stop
    // answers those still waiting instead of leaving them hanging.
    void tooManyAtOnce() {
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Hang);
        Call call = authorized();
        call.method = "POST";
        call.path = "/translate";
        call.body = json({{QStringLiteral("text"), QStringLiteral("hello")},
                          {QStringLiteral("from"), QStringLiteral("英语")},
                          {QStringLiteral("to"), QStringLiteral("中文")},
                          {QStringLiteral("service"), QStringLiteral("LibreTranslate")}});
        std::vector<std::future<Answer>> waiting;
        for (int i = 0; i < HttpApi::maximumConcurrent; ++i)
            waiting.push_back(sent(call, m_api->port()));
        QTRY_COMPARE_WITH_TIMEOUT(m_api->requestsAtWork(), HttpApi::maximumConcurrent, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m_gate->busy(), 60000);
        const Answer refused = send(call);
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.json.value(QStringLiteral("code")).toString(),
                 QStringLiteral("tooManyRequests"));
        QCOMPARE(refused.header("Retry-After"), QStringLiteral("5"));

        m_api->stop();
        for (std::future<Answer>& answer : waiting) {
            QTRY_VERIFY_WITH_TIMEOUT(ready(answer), 60000);
            const Answer got = answer.get();
            QCOMPARE(got.status, 503);
            QCOMPARE(got.json.value(QStringLiteral("code")).toString(), QStringLiteral("busy"));
        }
        // The running translation was abandoned: the program is free again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_gate->busy(), 60000);
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
        QCOMPARE(m_api->start(0), QString());
    }
};

VELDRA_TEST_MAIN_WITH(HttpApiTest, setUp)
#include "tst_httpApi.moc"
