// The automatic choice of a translation service: order, fallback, the skip
// window, one cause per service, cancel and the time limit over the whole
// chain; and paragraphs in, paragraphs out.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/testMain.h"
#include "translation/chain.h"
#include "translation/lingoRelay.h"

#include <chrono>
#include <memory>
#include <thread>

using testSupport::FakeServices;
using testSupport::FakeTranslator;
using Service = FakeServices::Service;
using Mode = FakeServices::Mode;

namespace {

// No settings are initialised here, since these tests call the translation functions without a
// window.
void setUp() {
    http::setUp();
    presets::setUp();
}

const QString google = QStringLiteral("谷歌翻译");
const QString microsoft = QStringLiteral("微软翻译");
const QString transmart = QStringLiteral("腾讯交互翻译");
const QString baidu = QStringLiteral("百度翻译");
const QString deepl = QStringLiteral("DeepL");
const QString libre = QStringLiteral("LibreTranslate");
const QString chat = QStringLiteral("OpenAI 兼容接口");

QString nameOf(Service s) {
    switch (s) {
    case Service::GoogleDict:
        return google;
    case Service::Microsoft:
        return microsoft;
    case Service::Transmart:
        return transmart;
    case Service::Baidu:
        return baidu;
    case Service::Deepl:
        return deepl;
    case Service::Libre:
        return libre;
    case Service::Chat:
        return chat;
    }
    return QString();
}

Service serviceOf(const QString& name) {
    for (Service s : {Service::GoogleDict, Service::Microsoft, Service::Transmart, Service::Baidu,
                      Service::Deepl, Service::Libre, Service::Chat}) {
        if (nameOf(s) == name)
            return s;
    }
    qFatal("no such service");
}

lingoRelay::Outcome translateHello(const QString& service = QStringLiteral("自动")) {
    return lingoRelay::translate(QStringLiteral("hello"), ids::Language::en, ids::Language::zh,
                                 ids::serviceFromLabel(service).value());
}

} // namespace

class TranslationChainTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> m_fake;
    // Google counts as refusing only when this fake and GoogleDict both refuse.
    std::unique_ptr<FakeTranslator> m_gtx;

    // Services asked, in order, each once (gtx counts as Google's).
    QStringList asked() const {
        QStringList names;
        // Several requests to one service count once, at the place of the first.
        for (const auto& r : m_fake->requests()) {
            if (!names.contains(nameOf(r.service)))
                names << nameOf(r.service);
        }
        // The two fakes keep separate logs, so the order between them is not known. Google is put
        // in front only if gtx alone was asked; otherwise it already has its place from
        // GoogleDict.
        if (!m_gtx->requests().isEmpty() && !names.contains(google))
            names.prepend(google);
        return names;
    }

    void refuse(const QString& name, Mode mode = Mode::RateLimited) {
        m_fake->setMode(serviceOf(name), mode);
        // For Google both forms are set, or the other one would answer. Any mode but RateLimited
        // becomes Hang for gtx, so serverErrorIsNotSkipped() sets its two modes by hand.
        if (name == google)
            m_gtx->setMode(mode == Mode::RateLimited ? FakeTranslator::Mode::RateLimited
                                                     : FakeTranslator::Mode::Hang);
    }

private slots:
    void init() {
        for (const char* own :
             {"VELDRA_BAIDU_FANYI_APP_ID", "VELDRA_BAIDU_FANYI_KEY", "VELDRA_DEEPL_KEY",
              "VELDRA_LIBRETRANSLATE_URL", "VELDRA_OPENAI_BASE_URL", "VELDRA_OPENAI_MODEL"})
            qunsetenv(own);
        translation::skipWindow().clear();
        m_fake = std::make_unique<FakeServices>();
        m_gtx = std::make_unique<FakeTranslator>();
        m_fake->use();
        m_gtx->use();
    }
    void cleanup() {
        m_gtx.reset();
        m_fake.reset();
    }

    void chain_data() {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("refusing"); // answer 429
        QTest::addColumn<QString>("answering");    // empty: all fail
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("only gtx refuses: Google's first form answers")
            << QStringList{} << QStringList{} << google << QStringList{google};
        QTest::newRow("Google refuses: the next keyless service answers")
            << QStringList{} << QStringList{google} << microsoft << QStringList{google, microsoft};
        QTest::newRow("two refuse: the third answers")
            << QStringList{} << QStringList{google, microsoft} << transmart
            << QStringList{google, microsoft, transmart};
        QTest::newRow("a configured service comes first")
            << QStringList{deepl} << QStringList{} << deepl << QStringList{deepl};
        QTest::newRow("configured in order LibreTranslate, the chat endpoint, DeepL, 百度翻译")
            << QStringList{baidu, chat, deepl, libre} << QStringList{libre, chat, deepl} << baidu
            << QStringList{libre, chat, deepl, baidu};
        QTest::newRow("the chat endpoint answers: nothing leaves the network")
            << QStringList{chat} << QStringList{} << chat << QStringList{chat};
        QTest::newRow("configured ones refuse: keyless ones follow")
            << QStringList{baidu} << QStringList{baidu} << google << QStringList{baidu, google};
        QTest::newRow("all refuse")
            << QStringList{baidu} << QStringList{baidu, google, microsoft, transmart} << QString()
            << QStringList{baidu, google, microsoft, transmart};
    }
    void chain() {
        QFETCH(QStringList, configured);
        QFETCH(QStringList, refusing);
        QFETCH(QString, answering);
        QFETCH(QStringList, asked);
        m_gtx->setMode(FakeTranslator::Mode::RateLimited);
        for (const QString& name : configured)
            m_fake->configure(serviceOf(name));
        for (const QString& name : refusing)
            refuse(name);

        const lingoRelay::Outcome outcome = translateHello();

        QCOMPARE(this->asked(), asked);
        QCOMPARE(outcome.service, answering);
        QCOMPARE(outcome.ok, !answering.isEmpty());
        if (outcome.ok) {
            QCOMPARE(outcome.text, QStringLiteral("HELLO"));
            QVERIFY(outcome.seconds >= 0 && outcome.seconds < 60);
            return;
        }
        // One cause per service tried, in order, each naming the service and the status.
        QCOMPARE(outcome.causes.size(), asked.size());
        for (int i = 0; i < asked.size(); ++i) {
            QVERIFY2(outcome.causes.at(i).startsWith(asked.at(i) + QStringLiteral("：")),
                     qPrintable(outcome.causes.at(i)));
            QVERIFY2(outcome.causes.at(i).contains(QStringLiteral("HTTP 429")),
                     qPrintable(outcome.causes.at(i)));
        }
        QCOMPARE(lingoRelay::failureMessage(outcome),
                 QStringLiteral("谷歌翻译失败，请检查网络连接\n原因：\n") +
                     outcome.causes.join(u'\n'));
    }

    void refusingServiceSkippedForAWhile() {
        refuse(google);
        QCOMPARE(translateHello().service, microsoft);
        QCOMPARE(translateHello().service, microsoft);
        // Two translations but one request: the first refusal was remembered, and the second run
        // went straight to Microsoft.
        QCOMPARE(m_fake->requests(Service::GoogleDict).size(), 1); // not asked the second time

        // Chosen by name, it is asked all the same.
        const lingoRelay::Outcome chosen = translateHello(google);
        QVERIFY(!chosen.ok);
        // The count goes from 1 to 2, so a service chosen by name is asked in spite of the skip
        // window.
        QCOMPARE(m_fake->requests(Service::GoogleDict).size(), 2);

        // When every service is in the window, asking again beats not trying.
        refuse(microsoft);
        refuse(transmart);
        // Google is still being skipped; this run gets Microsoft and Transmart refused too, so
        // that all three are in the window.
        translateHello();
        // Only the fake changes. The window still lists Transmart, so it can answer only if the
        // chain tries skipped services after all.
        m_fake->setMode(Service::Transmart, Mode::Translate);
        const lingoRelay::Outcome again = translateHello();
        QCOMPARE(again.service, transmart);
    }

    // The times are passed in, so ten minutes are tested without waiting.
    void skipWindowLastsTenMinutes() {
        translation::SkipWindow window;
        const auto t0 = translation::SkipWindow::Clock::now();
        window.refused(google, QStringLiteral("返回 HTTP 429"), t0);
        // While a service is skipped, the reason given at the refusal comes back, so it can be
        // told to the user.
        const QString why = window.skipped(google, t0 + std::chrono::minutes(9));
        QVERIFY2(why.contains(QStringLiteral("HTTP 429")), qPrintable(why));
        QVERIFY(window.skipped(microsoft, t0).isEmpty());
        // The end is exclusive: at 9 minutes the service is still skipped, at exactly 10 it is
        // not.
        QVERIFY(window.skipped(google, t0 + std::chrono::minutes(10)).isEmpty());
        window.answered(google);
        // Asked for t0 again, when the refusal would still count, so only answered() can have
        // lifted it.
        QVERIFY(window.skipped(google, t0).isEmpty());
    }

    // HTTP 500 is no refusal: Google fails in both runs and is asked in both, hence 2 requests,
    // with Microsoft answering each time.
    void serverErrorIsNotSkipped() {
        m_fake->setMode(Service::GoogleDict, Mode::ServerError);
        m_gtx->setMode(FakeTranslator::Mode::ServerError);
        QCOMPARE(translateHello().service, microsoft);
        QCOMPARE(translateHello().service, microsoft);
        QCOMPARE(m_fake->requests(Service::GoogleDict).size(), 2);
    }

    void cancelStopsTheChain() {
        refuse(google, Mode::Hang);
        core::Operation operation;
        const core::OperationScope scope(&operation);
        std::thread canceller([&] {
            while (m_fake->requests().isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            operation.cancel();
        });
        const lingoRelay::Outcome outcome = translateHello();
        canceller.join();
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.cancelled);
        QCOMPARE(asked(), QStringList{google});
    }

    void oneTimeLimitForTheWholeChain() {
        refuse(google, Mode::Hang);
        core::Operation operation;
        operation.limitTo(std::chrono::milliseconds(1500), QStringLiteral("测试的 1.5 秒"));
        const core::OperationScope scope(&operation);
        const lingoRelay::Outcome outcome = translateHello();
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.cancelled);
        QVERIFY2(outcome.cause.contains(QStringLiteral("测试的 1.5 秒")),
                 qPrintable(outcome.cause));
        QCOMPARE(asked(), QStringList{google}); // nothing more after the limit
        // The services it never got to are named, not silently dropped.
        QVERIFY2(outcome.causes.last().startsWith(QStringLiteral("未尝试：")),
                 qPrintable(outcome.cause));
        QVERIFY2(outcome.causes.last().contains(QStringLiteral("微软翻译")),
                 qPrintable(outcome.cause));
    }

    void paragraphsInParagraphsOut() {
        const lingoRelay::Outcome outcome = lingoRelay::translateParagraphs(
            {QStringLiteral("first paragraph"), QString(), QStringLiteral("third one")},
            ids::Language::en, ids::Language::zh);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.paragraphs, QStringList({"FIRST PARAGRAPH", "", "THIRD ONE"}));
        QCOMPARE(outcome.text, QStringLiteral("FIRST PARAGRAPH\n\nTHIRD ONE"));
        QCOMPARE(outcome.service, google);
    }

    // The window's text: lines joined into paragraphs before they are sent,
    // a line per paragraph back, blank lines kept.
    void textTranslatedByParagraphs() {
        const QString text = QStringLiteral("Recognised lines are joined before\r\n"
                                            "they go to the service\n\n\nA second one.\n");
        const lingoRelay::Outcome outcome =
            lingoRelay::translate(text, ids::Language::en, ids::Language::zh);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.text, QStringLiteral("RECOGNISED LINES ARE JOINED BEFORE THEY GO TO THE "
                                              "SERVICE\n\n\nA SECOND ONE.\n"));
        const auto requests = m_fake->requests(Service::GoogleDict);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().texts,
                 QStringList({"Recognised lines are joined before they go to the service",
                              "A second one."}));
    }
};

VELDRA_TEST_MAIN_WITH(TranslationChainTest, setUp)
#include "tst_translationChain.moc"
