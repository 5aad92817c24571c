// What the local HTTP API answers, served on 127.0.0.1 by the real
// RemoteRequests and the real engines: pictures in each form, translations,
// bodies over the bound, requests taking turns and too many at once, and a
// stop that leaves nobody waiting. Translation goes to the fake services on
// 127.0.0.1. Who may call it: tst_httpAccess.
#include "app/moduleSetUp.h"
#include "flows/operationGate.h"
#include "remote/httpApi.h"
#include "remote/httpRoutes.h"
#include "remote/remoteRequests.h"
#include "settings/ini.h"
#include "tests/fakes/fakeServices.h"
#include "tests/remote/httpCalls.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using httpCalls::Answer;
using httpCalls::Call;
using testSupport::FakeServices;

namespace {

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
        std::future<Answer> answer = httpCalls::sent(call, m_api->port());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(httpCalls::ready(answer), 120000); }();
        return answer.get();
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
            answers.push_back(httpCalls::sent(call, m_api->port()));
        }
        for (int i = 0; i < words.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(httpCalls::ready(answers[size_t(i)]), 120000);
            const Answer answer = answers[size_t(i)].get();
            QCOMPARE(answer.status, 200);
            QCOMPARE(readLines(answer.json), words.at(i));
        }
        QVERIFY(!m_gate->busy());
    }

    // Languages named as the window and veldra-ocr name them, 自动检测
    // ("auto") included as the source, never as the target.
    void translates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sent");     // the source language the service was given
        QTest::addColumn<QString>("answered"); // "to" in the answer, or a part of the error
        QTest::addColumn<QString>("detected");
        QTest::newRow("a label") << "hello there"
                                 << "英语"
                                 << "中文" << 200 << "en"
                                 << "中文" << QString();
        QTest::newRow("ids") << "hello there"
                             << "en"
                             << "zh" << 200 << "en"
                             << "中文" << QString();
        // Latin letters leave the language open: the service finds it.
        QTest::newRow("auto, Latin") << "hello there"
                                     << "auto"
                                     << "中文" << 200 << "auto"
                                     << "中文" << QString();
        QTest::newRow("自动检测, Chinese into 日语") << "早上好"
                                                     << "自动检测"
                                                     << "日语" << 200 << "zh"
                                                     << "日语"
                                                     << "中文";
        // Already in the target language: it goes the other way.
        QTest::newRow("自动检测, Chinese into 中文") << "早上好"
                                                     << "自动检测"
                                                     << "中文" << 200 << "zh"
                                                     << "英语"
                                                     << "中文";
        QTest::newRow("an unknown source") << "hello"
                                           << "克林贡语"
                                           << "中文" << 400 << QString() << "克林贡语" << QString();
        QTest::newRow("auto as the target")
            << "hello"
            << "英语"
            << "auto" << 400 << QString() << "目标语言“auto”" << QString();
    }
    void translates() {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, status);
        QFETCH(QString, sent);
        QFETCH(QString, answered);
        QFETCH(QString, detected);
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
        const int asked = m_fakes.requests(FakeServices::Service::Libre).size();
        Call call = authorized();
        call.method = "POST";
        call.path = "/translate";
        call.body = json({{QStringLiteral("text"), text},
                          {QStringLiteral("from"), from},
                          {QStringLiteral("to"), to},
                          {QStringLiteral("service"), QStringLiteral("LibreTranslate")}});
        const Answer answer = send(call);
        QCOMPARE(answer.status, status);
        const auto requests = m_fakes.requests(FakeServices::Service::Libre);
        if (status != 200) {
            QCOMPARE(requests.size(), asked);
            const QString error = answer.json.value(QStringLiteral("error")).toString();
            QVERIFY2(error.contains(answered), qPrintable(error));
            return;
        }
        QCOMPARE(answer.json.value(QStringLiteral("text")).toString(), text.toUpper());
        QCOMPARE(answer.json.value(QStringLiteral("service")).toString(),
                 QStringLiteral("LibreTranslate"));
        QCOMPARE(answer.json.value(QStringLiteral("to")).toString(), answered);
        QCOMPARE(answer.json.value(QStringLiteral("detected")).toString(), detected);
        QCOMPARE(requests.size(), asked + 1);
        QCOMPARE(requests.last().source, sent);
    }

    void unknownPathAnswered() {
        Call call = authorized();
        call.path = "/nothing";
        const Answer answer = send(call);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), QStringLiteral("notFound"));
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
            waiting.push_back(httpCalls::sent(call, m_api->port()));
        QTRY_COMPARE_WITH_TIMEOUT(m_api->requestsAtWork(), HttpApi::maximumConcurrent, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m_gate->busy(), 60000);
        const Answer refused = send(call);
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.json.value(QStringLiteral("code")).toString(),
                 QStringLiteral("tooManyRequests"));
        QCOMPARE(refused.header("Retry-After"), QStringLiteral("5"));

        m_api->stop();
        for (std::future<Answer>& answer : waiting) {
            QTRY_VERIFY_WITH_TIMEOUT(httpCalls::ready(answer), 60000);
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
