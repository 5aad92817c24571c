// The OpenAI-compatible chat endpoint against its fake: where requests go for
// each configured address, what a model's answer may hold around the
// translation, a model that does not keep the list, slow and hung answers,
// and a missing model. The contract it shares with every service is in
// tst_translators.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/fakes/fakeServices.h"
#include "tests/support/closedServices.h"
#include "tests/support/testMain.h"
#include "translation/chain.h"
#include "translation/translator.h"

#include <QElapsedTimer>

using testSupport::FakeServices;
using Service = FakeServices::Service;
using Mode = FakeServices::Mode;

Q_DECLARE_METATYPE(FakeServices::Mode)

namespace {

void setUp() {
    http::setUp();
    presets::setUp();
}

QStringList translate(const QStringList& texts) {
    return translation::makeChat()->translate(texts, ids::Language::en, ids::Language::zh);
}

} // namespace

class ChatTranslatorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> m_fake;

private slots:
    void init() {
        testSupport::closeTranslationServices();
        presets::setUp();
        m_fake = std::make_unique<FakeServices>();
        m_fake->use();
    }
    void cleanup() {
        http::setTimeLimits({});
        m_fake.reset();
    }

    void endpoints_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("endpoint"); // empty: refused
        QTest::newRow("Ollama by its bare address") << "http://127.0.0.1:11434"
                                                    << "http://127.0.0.1:11434/v1/chat/completions";
        QTest::newRow("a llama.cpp server's /v1/") << "http://localhost:8080/v1/"
                                                   << "http://localhost:8080/v1/chat/completions";
        QTest::newRow("a server on the home network")
            << "http://192.168.1.9:1234/v1"
            << "http://192.168.1.9:1234/v1/chat/completions";
        QTest::newRow("a cloud account") << "https://api.example.com/v1"
                                         << "https://api.example.com/v1/chat/completions";
        QTest::newRow("the whole endpoint") << "https://api.example.com/v1/chat/completions"
                                            << "https://api.example.com/v1/chat/completions";
        QTest::newRow("plain http to a public name") << "http://api.example.com/v1"
                                                     << "";
        QTest::newRow("user information") << "https://me:secret@api.example.com/v1"
                                          << "";
        QTest::newRow("a query") << "https://api.example.com/v1?key=secret"
                                 << "";
        QTest::newRow("no scheme") << "api.example.com/v1"
                                   << "";
    }
    void endpoints() {
        QFETCH(QString, configured);
        QFETCH(QString, endpoint);
        try {
            QCOMPARE(translation::chatEndpoint(configured), endpoint);
            QVERIFY(!endpoint.isEmpty());
        } catch (const http::Failure& f) {
            QVERIFY2(endpoint.isEmpty(), f.what());
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
            const QString reason = QString::fromStdString(f.what());
            QVERIFY2(reason.contains(QLatin1String("VELDRA_OPENAI_BASE_URL")), f.what());
            QVERIFY2(!reason.contains(QLatin1String("secret")), f.what());
        }
    }

    // What a model may say around its answer, and how long it may take: the
    // translations come back all the same, in order.
    void answers_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("requests");
        const QStringList three{"First line.", "Second one.", "Third."};
        QTest::newRow("one text goes as itself") << Mode::Translate << QStringList{"Hello"} << 1;
        QTest::newRow("several go as one list") << Mode::Translate << three << 1;
        QTest::newRow("thoughts and a code block around the list") << Mode::Chatty << three << 1;
        QTest::newRow("thoughts before one text") << Mode::Chatty << QStringList{"Hello"} << 1;
        QTest::newRow("a list one short: then one text at a time")
            << Mode::WrongCount << three << 1 + 3;
        QTest::newRow("a slow answer within the time limit") << Mode::Slow << three << 1;
    }
    void answers() {
        QFETCH(Mode, mode);
        QFETCH(QStringList, texts);
        QFETCH(int, requests);
        m_fake->configure(Service::Chat, true);
        m_fake->setMode(Service::Chat, mode);
        QStringList expected;
        for (const QString& t : texts)
            expected << t.toUpper();
        QCOMPARE(translate(texts), expected);
        const auto sent = m_fake->requests(Service::Chat);
        QCOMPARE(sent.size(), requests);
        QCOMPARE(sent.first().chatList, texts.size() > 1);
        QCOMPARE(sent.first().texts, texts);
    }

    // A server that never answers ends at the request's time limit.
    void hungAnswer() {
        m_fake->configure(Service::Chat, true);
        m_fake->setMode(Service::Chat, Mode::Hang);
        http::setTimeLimits({2000, 3000});
        QElapsedTimer clock;
        clock.start();
        try {
            translate({QStringLiteral("Hello")});
            QFAIL("a hung server gave a translation");
        } catch (const http::Failure& f) {
            QCOMPARE(f.kind(), http::Failure::Kind::Timeout);
        }
        QVERIFY(clock.elapsed() < 20000);
    }

    // A model's name is needed; 自动 asks the endpoint only when both are set.
    void needsAModel() {
        qputenv("VELDRA_OPENAI_BASE_URL", "http://127.0.0.1:11434");
        presets::setUp();
        try {
            translate({QStringLiteral("Hello")});
            QFAIL("translated without a model");
        } catch (const http::Failure& f) {
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
            QVERIFY2(
                QString::fromStdString(f.what()).contains(QLatin1String("VELDRA_OPENAI_MODEL")),
                f.what());
        }
        auto inOrder = [] {
            for (const auto& t : translation::automaticOrder())
                if (t->service() == ids::TranslationService::chat)
                    return true;
            return false;
        };
        QVERIFY(!inOrder());
        m_fake->configure(Service::Chat, true);
        QVERIFY(inOrder());
        QVERIFY(m_fake->requests().isEmpty());
    }
};

VELDRA_TEST_MAIN_WITH(ChatTranslatorTest, setUp)
#include "tst_chatTranslator.moc"
