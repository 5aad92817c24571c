// Every translation service against its fake: what each request carries, the
// answers read back in order, each service's own refusals, and how long
// texts are cut into requests.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/closedServices.h"
#include "tests/support/testMain.h"
#include "translation/chain.h"
#include "translation/languageCodes.h"
#include "translation/lingoRelay.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <memory>

using testSupport::FakeServices;
using testSupport::FakeTranslator;
using Service = FakeServices::Service;
using Mode = FakeServices::Mode;

Q_DECLARE_METATYPE(FakeServices::Service)
Q_DECLARE_METATYPE(FakeServices::Mode)
Q_DECLARE_METATYPE(ids::TranslationService)
Q_DECLARE_METATYPE(ids::Language)

namespace {

const QString chat = QStringLiteral("OpenAI 兼容接口");
// A function: the keys are another file's statics.
QStringList secrets() {
    return {FakeServices::baiduKey, FakeServices::deeplKey, FakeServices::libreKey,
            FakeServices::chatKey};
}

void setUp() {
    http::setUp();
    presets::setUp();
}

void forgetConfiguration() {
    testSupport::closeTranslationServices();
    presets::setUp();
}

struct Caught {
    bool thrown = false;
    http::Failure::Kind kind = http::Failure::Kind::Network;
    bool lasting = false;
    QString reason;
};

Caught translateExpectingFailure(const QString& name) {
    Caught c;
    try {
        translation::make(ids::serviceFromLabel(name).value())
            ->translate({QStringLiteral("Hello")}, ids::Language::en, ids::Language::zh);
    } catch (const http::Failure& f) {
        c.thrown = true;
        c.kind = f.kind();
        c.lasting = translation::lastingRefusal(f);
        c.reason = QString::fromStdString(f.what());
    }
    return c;
}

} // namespace

class TranslatorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> m_fake;

    void useWith(const QString& name, bool plainHttp = false) {
        m_fake->use();
        if (name == QStringLiteral("百度翻译"))
            m_fake->configure(Service::Baidu);
        else if (name == QLatin1String("DeepL"))
            m_fake->configure(Service::Deepl);
        else if (name == QLatin1String("LibreTranslate"))
            m_fake->configure(Service::Libre, plainHttp);
        else if (name == chat)
            m_fake->configure(Service::Chat, plainHttp);
    }

private slots:
    void init() {
        forgetConfiguration();
        m_fake = std::make_unique<FakeServices>();
    }
    void cleanup() { m_fake.reset(); }

    // One table of codes: every service takes the languages of the window's
    // directions, Google every language of the translation table, and the
    // services' own names and gaps are theirs alone.
    void languageCodes() {
        for (const ids::TranslationService service : ids::allServices()) {
            if (service == ids::TranslationService::automatic)
                continue;
            for (const ids::Direction d : lingoRelay::offeredDirections()) {
                QVERIFY(translation::languageCode(service, d.source));
                QVERIFY(translation::languageCode(service, d.target, translation::Side::target));
            }
        }
        QCOMPARE(ids::translationLanguages().size(), tongueTable::language.size());
        for (const ids::Language language : ids::translationLanguages())
            QCOMPARE(translation::languageCode(ids::TranslationService::google, language).value(),
                     tongueTable::language[ids::translationLabel(language)]);
        // Recognition's 中英 is no language to translate from.
        QVERIFY(!translation::languageCode(ids::TranslationService::google, ids::Language::zhEn));
    }
    void serviceExceptions_data() {
        QTest::addColumn<ids::TranslationService>("service");
        QTest::addColumn<ids::Language>("language");
        QTest::addColumn<bool>("target");
        QTest::addColumn<QString>("code"); // empty: the service lacks it
        using S = ids::TranslationService;
        using L = ids::Language;
        QTest::newRow("微软 挪威语") << S::microsoft << L::no << false << "nb";
        QTest::newRow("微软 壮语") << S::microsoft << L::za << false << "";
        QTest::newRow("腾讯 藏语") << S::transmart << L::bo << false << "";
        QTest::newRow("百度 日语") << S::baidu << L::ja << false << "jp";
        QTest::newRow("百度 越南语") << S::baidu << L::vi << false << "vie";
        QTest::newRow("DeepL 英语 source") << S::deepl << L::en << false << "EN";
        QTest::newRow("DeepL 英语 target") << S::deepl << L::en << true << "EN-US";
        QTest::newRow("DeepL 挪威语 target") << S::deepl << L::no << true << "NB";
        QTest::newRow("DeepL 泰语") << S::deepl << L::th << false << "";
        QTest::newRow("Libre 中文") << S::libre << L::zh << false << "zh";
    }
    void serviceExceptions() {
        QFETCH(ids::TranslationService, service);
        QFETCH(ids::Language, language);
        QFETCH(bool, target);
        QFETCH(QString, code);
        QCOMPARE(translation::languageCode(service, language,
                                           target ? translation::Side::target
                                                  : translation::Side::source)
                     .value_or(QString()),
                 code);
    }

    void everyServiceTranslates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plainHttp");
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("谷歌翻译") << "谷歌翻译" << false << Service::GoogleDict << "GET"
                                  << "/translate_a/t"
                                  << ""
                                  << "en"
                                  << "zh-cn";
        QTest::newRow("微软翻译") << "微软翻译" << false << Service::Microsoft << "POST"
                                  << "/translate/translatetext"
                                  << "application/json"
                                  << "en"
                                  << "zh-Hans";
        QTest::newRow("腾讯交互翻译") << "腾讯交互翻译" << false << Service::Transmart << "POST"
                                      << "/api/imt"
                                      << "application/json"
                                      << "en"
                                      << "zh";
        QTest::newRow("百度翻译") << "百度翻译" << false << Service::Baidu << "POST"
                                  << "/api/trans/vip/translate"
                                  << "application/x-www-form-urlencoded"
                                  << "en"
                                  << "zh";
        QTest::newRow("DeepL") << "DeepL" << false << Service::Deepl << "POST"
                               << "/v2/translate"
                               << "application/json"
                               << "EN"
                               << "ZH-HANS";
        QTest::newRow("LibreTranslate over https")
            << "LibreTranslate" << false << Service::Libre << "POST"
            << "/libre/translate"
            << "application/json"
            << "en"
            << "zh";
        QTest::newRow("LibreTranslate over http on loopback")
            << "LibreTranslate" << true << Service::Libre << "POST"
            << "/translate"
            << "application/json"
            << "en"
            << "zh";
        QTest::newRow("OpenAI 兼容接口 over https with its key")
            << chat << false << Service::Chat << "POST"
            << "/v1/chat/completions"
            << "application/json"
            << "English"
            << "Simplified Chinese";
        QTest::newRow("OpenAI 兼容接口 over http on loopback, by its bare address")
            << chat << true << Service::Chat << "POST"
            << "/v1/chat/completions"
            << "application/json"
            << "English"
            << "Simplified Chinese";
    }
    void everyServiceTranslates() {
        QFETCH(QString, name);
        QFETCH(bool, plainHttp);
        QFETCH(Service, service);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, contentType);
        QFETCH(QString, source);
        QFETCH(QString, target);
        useWith(name, plainHttp);
        const auto translator = translation::make(ids::serviceFromLabel(name).value());
        QVERIFY(translator);
        QCOMPARE(translator->name(), name);

        const QStringList texts{QStringLiteral("Hello world"), QStringLiteral("  "),
                                QStringLiteral(" good  morning, 朋友们 & 100% "),
                                QStringLiteral("a+b=c?")};
        const QStringList result =
            translator->translate(texts, ids::Language::en, ids::Language::zh);

        QCOMPARE(result,
                 QStringList({"HELLO WORLD", "  ", " GOOD  MORNING, 朋友们 & 100% ", "A+B=C?"}));
        const auto requests = m_fake->requests();
        QCOMPARE(requests.size(), 1); // the texts travel together
        const auto& r = requests.first();
        QCOMPARE(r.service, service);
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        QVERIFY2(r.contentType.startsWith(contentType), qPrintable(r.contentType));
        QCOMPARE(r.source, source);
        QCOMPARE(r.target, target);
        // Blank texts are not sent; blanks around a text come back as they were.
        QCOMPARE(r.texts, QStringList({"Hello world", "good  morning, 朋友们 & 100%", "a+b=c?"}));
        switch (service) {
        case Service::GoogleDict:
            QCOMPARE(r.query.queryItemValue(QStringLiteral("client")),
                     QStringLiteral("dict-chrome-ex"));
            break;
        case Service::Microsoft:
            QCOMPARE(r.query.queryItemValue(QStringLiteral("isEnterpriseClient")),
                     QStringLiteral("false"));
            break;
        case Service::Baidu:
            QVERIFY(r.signatureValid);
            break;
        case Service::Deepl:
            QCOMPARE(r.authorization, QStringLiteral("DeepL-Auth-Key ") + FakeServices::deeplKey);
            break;
        case Service::Chat:
            QCOMPARE(r.model, FakeServices::chatModel);
            QCOMPARE(r.authorization,
                     plainHttp ? QString() : QStringLiteral("Bearer ") + FakeServices::chatKey);
            break;
        default:
            break;
        }
    }

    // 自动检测 left to the service: each asks it in its own way, and one
    // that cannot detect is passed over before anything is sent.
    void serviceDetects_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("source"); // empty: none named
        QTest::newRow("谷歌翻译") << "谷歌翻译" << Service::GoogleDict << "auto";
        QTest::newRow("微软翻译: no from") << "微软翻译" << Service::Microsoft << "";
        QTest::newRow("百度翻译") << "百度翻译" << Service::Baidu << "auto";
        QTest::newRow("DeepL: no source_lang") << "DeepL" << Service::Deepl << "";
        QTest::newRow("LibreTranslate") << "LibreTranslate" << Service::Libre << "auto";
        QTest::newRow("OpenAI 兼容接口: no language named") << chat << Service::Chat << "";
        QTest::newRow("腾讯交互翻译 cannot") << "腾讯交互翻译" << Service::Transmart << "-";
    }
    void serviceDetects() {
        QFETCH(QString, name);
        QFETCH(Service, service);
        QFETCH(QString, source);
        useWith(name);
        const auto translator = translation::make(ids::serviceFromLabel(name).value());
        try {
            const QStringList out = translator->translate({QStringLiteral("Bonjour tout le monde")},
                                                          std::nullopt, ids::Language::zh);
            QCOMPARE(out, QStringList{QStringLiteral("BONJOUR TOUT LE MONDE")});
        } catch (const http::Failure& f) {
            QVERIFY2(source == QLatin1String("-"), f.what());
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
            QCOMPARE(QString::fromStdString(f.what()),
                     QStringLiteral("腾讯交互翻译不能自动检测语言"));
            QVERIFY(m_fake->requests().isEmpty());
            return;
        }
        const auto requests = m_fake->requests(service);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().source, source);
        if (service == Service::Microsoft)
            QVERIFY(!requests.first().query.hasQueryItem(QStringLiteral("from")));
        if (service == Service::Deepl)
            QVERIFY(!requests.first().body.contains("source_lang"));
    }

    void refusalsNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Service>("service");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("lasting");
        QTest::newRow("429") << "微软翻译" << Service::Microsoft << Mode::RateLimited
                             << "HTTP 429（请求过于频繁" << true;
        QTest::newRow("403") << "腾讯交互翻译" << Service::Transmart << Mode::Forbidden
                             << "HTTP 403（拒绝访问" << true;
        QTest::newRow("500") << "微软翻译" << Service::Microsoft << Mode::ServerError
                             << "HTTP 500（服务内部出错" << false;
        QTest::newRow("web page with 200")
            << "腾讯交互翻译" << Service::Transmart << Mode::Unreadable
            << "回答无法解读（不是 JSON，而是网页）" << true;
        QTest::newRow("fewer translations than texts")
            << "DeepL" << Service::Deepl << Mode::WrongCount << "回答无法解读" << true;
        QTest::newRow("TranSmart's return code")
            << "腾讯交互翻译" << Service::Transmart << Mode::OwnRefusal
            << "拒绝了请求（error：lang not supported）" << false;
        QTest::newRow("Baidu 54003") << "百度翻译" << Service::Baidu << Mode::OwnRefusal
                                     << "错误 54003（访问频率受限）" << true;
        QTest::newRow("DeepL 456") << "DeepL" << Service::Deepl << Mode::OwnRefusal
                                   << "HTTP 456（额度已用完）：Quota Exceeded" << true;
        QTest::newRow("LibreTranslate's error")
            << "LibreTranslate" << Service::Libre << Mode::OwnRefusal
            << "HTTP 400（请求有误或语言不受支持）：za is not supported" << false;
        QTest::newRow("a chat model the server lacks")
            << chat << Service::Chat << Mode::OwnRefusal
            << "HTTP 404（地址不存在：服务可能改了接口）：model \"qwen2.5:7b\" not found" << false;
        QTest::newRow("a chat answer cut at the model's limit")
            << chat << Service::Chat << Mode::Truncated << "回答在模型的长度上限处被截断" << false;
        QTest::newRow("a chat answer cut off halfway")
            << chat << Service::Chat << Mode::CutBody << "回答无法解读（不是完整的 JSON）" << true;
        QTest::newRow("a chat endpoint's web page")
            << chat << Service::Chat << Mode::Unreadable << "回答无法解读（不是 JSON，而是网页）"
            << true;
        QTest::newRow("Google: both forms named")
            << "谷歌翻译" << Service::GoogleDict << Mode::RateLimited
            << "dict-chrome-ex 接口：返回 HTTP 429" << false;
    }
    void refusalsNamed() {
        QFETCH(QString, name);
        QFETCH(Service, service);
        QFETCH(Mode, mode);
        QFETCH(QString, cause);
        QFETCH(bool, lasting);
        useWith(name);
        m_fake->setMode(service, mode);
        const Caught c = translateExpectingFailure(name);
        QVERIFY(c.thrown);
        QVERIFY2(c.reason.contains(cause), qPrintable(c.reason));
        QCOMPARE(c.lasting, lasting);
        for (const QString& secret : secrets())
            QVERIFY(!c.reason.contains(secret));
    }

    // A hostile or broken service: its cause is named, safe to print, and
    // shows no key even when the service echoes the request.
    void hostileAnswers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Service>("service");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("cause");
        QTest::newRow("DeepL echoes its key") << "DeepL" << Service::Deepl << Mode::Hostile
                                              << "HTTP 401（密钥无效或缺失）：]0;TITLE[2J[31m";
        QTest::newRow("LibreTranslate echoes its key")
            << "LibreTranslate" << Service::Libre << Mode::Hostile << "HTTP 401";
        QTest::newRow("the chat endpoint echoes its key")
            << chat << Service::Chat << Mode::Hostile << "HTTP 401（密钥无效或缺失）：]0;TITLE";
        QTest::newRow("Microsoft's nested error message")
            << "微软翻译" << Service::Microsoft << Mode::OwnRefusal
            << "HTTP 400（请求有误或语言不受支持）：bad request";
        QTest::newRow("a redirect, with its target")
            << "腾讯交互翻译" << Service::Transmart << Mode::Redirect
            << "HTTP 302（服务把请求转到了别处（https://login.example.net/portal）";
        QTest::newRow("the chat endpoint: JSON without choices")
            << chat << Service::Chat << Mode::NoChoices << "回答无法解读（缺少 choices）";
        QTest::newRow("the chat endpoint: a 200 with an error, echoing its key")
            << chat << Service::Chat << Mode::ErrorIn200
            << "拒绝了请求：[31mmodel overloaded for Bearer ";
        QTest::newRow("the chat endpoint: a redirect")
            << chat << Service::Chat << Mode::Redirect
            << "HTTP 302（服务把请求转到了别处（https://login.example.net/portal）";
        QTest::newRow("the chat endpoint: a certificate nobody trusts")
            << chat << Service::Chat << Mode::Translate << "证书不受信任";
        QTest::newRow("the chat endpoint: a hung server")
            << chat << Service::Chat << Mode::Hang << "超时";
    }
    void hostileAnswers() {
        QFETCH(QString, name);
        QFETCH(Service, service);
        QFETCH(Mode, mode);
        QFETCH(QString, cause);
        useWith(name);
        m_fake->setMode(service, mode);
        if (QByteArray(QTest::currentDataTag()).contains("certificate")) {
            qputenv("VELDRA_CA_BUNDLE", "/etc/ssl/certs/ca-certificates.crt");
            presets::setUp();
        }
        if (mode == Mode::Hang)
            http::setTimeLimits({2000, 3000});
        const Caught c = translateExpectingFailure(name);
        http::setTimeLimits({});
        QVERIFY(c.thrown);
        QVERIFY2(c.reason.contains(cause), qPrintable(c.reason));
        for (const QChar ch : c.reason)
            QVERIFY2(ch.unicode() >= 0x20 && (ch.unicode() < 0x7f || ch.unicode() > 0x9f),
                     qPrintable(c.reason));
        for (const QString& secret : secrets())
            QVERIFY2(!c.reason.contains(secret), qPrintable(c.reason));
    }

    // What a service answers is judged before it counts: a blank answer, or
    // one far longer than any translation of the text, is none and the chain
    // goes on; a streamed answer nobody asked for is read all the same; what
    // is taken is shown without control characters or a key.
    void chainJudgesAnswers_data() {
        QTest::addColumn<Service>("first");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("service"); // the one that translated
        QTest::addColumn<QString>("cause");   // of the first, when it failed
        QTest::addColumn<QString>("text");
        QTest::newRow("a blank answer") << Service::Microsoft << Mode::Blank << "腾讯交互翻译"
                                        << "微软翻译：返回了空的译文"
                                        << "[2J]0;TITLEHELLO";
        QTest::newRow("the chat endpoint rambles")
            << Service::Chat << Mode::Rambling << "腾讯交互翻译"
            << chat + "：返回的译文比原文长得多"
            << "[2J]0;TITLEHELLO";
        QTest::newRow("the chat endpoint streams unasked")
            << Service::Chat << Mode::Streamed << chat << QString() << "HELLO";
        QTest::newRow("the chat endpoint echoes its key in the translation")
            << Service::Chat << Mode::EchoesKey << chat << QString()
            << "HELLO (Bearer **************71d0)";
    }
    void chainJudgesAnswers() {
        QFETCH(Service, first);
        QFETCH(Mode, mode);
        QFETCH(QString, service);
        QFETCH(QString, cause);
        QFETCH(QString, text);
        useWith(chat);
        m_fake->setMode(first, mode);
        m_fake->setMode(Service::Transmart, Mode::Steering);
        std::vector<std::unique_ptr<translation::Translator>> order;
        order.push_back(translation::make(first == Service::Chat
                                              ? ids::TranslationService::chat
                                              : ids::TranslationService::microsoft));
        order.push_back(translation::makeTransmart());
        const translation::ChainResult result =
            translation::runChain(order, {QStringLiteral("Hello"), QString()}, ids::Language::en,
                                  ids::Language::zh, nullptr);
        QVERIFY(result.ok);
        QCOMPARE(result.service, service);
        QCOMPARE(result.causes.size(), cause.isEmpty() ? 0 : 1);
        if (!cause.isEmpty())
            QVERIFY2(result.causes.first().startsWith(cause), qPrintable(result.causes.first()));
        QCOMPARE(result.texts.first(), text);
        for (const QString& secret : secrets())
            QVERIFY2(!result.texts.join(u' ').contains(secret), qPrintable(result.texts.first()));
    }

    void wrongKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("cause");
        QTest::newRow("Baidu: the signature does not match")
            << "百度翻译" << QByteArray("VELDRA_BAIDU_FANYI_KEY")
            << "错误 54001（签名错误：请检查密钥）";
        QTest::newRow("DeepL: key refused")
            << "DeepL" << QByteArray("VELDRA_DEEPL_KEY") << "HTTP 403（拒绝访问";
        QTest::newRow("LibreTranslate: key refused")
            << "LibreTranslate" << QByteArray("VELDRA_LIBRETRANSLATE_KEY") << "Invalid API key";
        QTest::newRow("the chat endpoint: key refused")
            << chat << QByteArray("VELDRA_OPENAI_API_KEY") << "Incorrect API key provided";
    }
    void wrongKeys() {
        QFETCH(QString, name);
        QFETCH(QByteArray, variable);
        QFETCH(QString, cause);
        useWith(name);
        qputenv(variable.constData(), "wrongSecret123");
        presets::setUp();
        const Caught c = translateExpectingFailure(name);
        QVERIFY2(c.reason.contains(cause), qPrintable(c.reason));
        QVERIFY(!c.reason.contains(QStringLiteral("wrongSecret123")));
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void keyedServicesNeedTheirSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cause");
        QTest::newRow("百度翻译") << "百度翻译"
                                  << "VELDRA_BAIDU_FANYI_APP_ID";
        QTest::newRow("DeepL") << "DeepL"
                               << "VELDRA_DEEPL_KEY";
        QTest::newRow("LibreTranslate") << "LibreTranslate"
                                        << "VELDRA_LIBRETRANSLATE_URL";
        QTest::newRow("OpenAI 兼容接口") << chat << "VELDRA_OPENAI_BASE_URL";
    }
    void keyedServicesNeedTheirSettings() {
        QFETCH(QString, name);
        QFETCH(QString, cause);
        m_fake->use();
        const Caught c = translateExpectingFailure(name);
        QCOMPARE(c.kind, http::Failure::Kind::Setup);
        QVERIFY2(c.reason.contains(cause), qPrintable(c.reason));
        QVERIFY(m_fake->requests().isEmpty());
    }

    void languageAServiceLacks() {
        m_fake->use();
        try {
            translation::make(ids::TranslationService::transmart)
                ->translate({QStringLiteral("hi")}, ids::Language::en, ids::Language::bo);
            QFAIL("translated into a language the service lacks");
        } catch (const http::Failure& f) {
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
            QCOMPARE(QString::fromStdString(f.what()), QStringLiteral("腾讯交互翻译不支持藏语"));
        }
        QVERIFY(m_fake->requests().isEmpty());
    }

    void libreAddresses_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("endpoint"); // empty: refused
        QTest::newRow("http on loopback") << "http://127.0.0.1:5000"
                                          << "http://127.0.0.1:5000/translate";
        QTest::newRow("http by the name localhost") << "http://localhost:5000/"
                                                    << "http://localhost:5000/translate";
        QTest::newRow("http on 192.168/16 with a path") << "http://192.168.1.20:5000/lt/"
                                                        << "http://192.168.1.20:5000/lt/translate";
        QTest::newRow("http on 10/8") << "http://10.1.2.3"
                                      << "http://10.1.2.3/translate";
        QTest::newRow("http on 172.16/12") << "http://172.31.0.9"
                                           << "http://172.31.0.9/translate";
        QTest::newRow("http on an IPv6 unique local address") << "http://[fd12::1]:5000"
                                                              << "http://[fd12::1]:5000/translate";
        QTest::newRow("https anywhere") << "https://lt.example.org/api/"
                                        << "https://lt.example.org/api/translate";
        QTest::newRow("http to a public name") << "http://lt.example.org"
                                               << "";
        QTest::newRow("http to a public address") << "http://8.8.8.8:5000"
                                                  << "";
        QTest::newRow("http just outside 172.16/12") << "http://172.32.0.1"
                                                     << "";
        QTest::newRow("user information") << "https://user:secret@lt.example.org"
                                          << "";
        QTest::newRow("query") << "https://lt.example.org/?to=elsewhere"
                               << "";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/"
                                        << "";
        QTest::newRow("no scheme") << "lt.example.org"
                                   << "";
    }
    void libreAddresses() {
        QFETCH(QString, configured);
        QFETCH(QString, endpoint);
        try {
            QCOMPARE(translation::libreEndpoint(configured), endpoint);
            QVERIFY(!endpoint.isEmpty());
        } catch (const http::Failure& f) {
            QVERIFY2(endpoint.isEmpty(), f.what());
            QCOMPARE(f.kind(), http::Failure::Kind::Setup);
            QVERIFY(!QString::fromStdString(f.what()).contains(QStringLiteral("secret")));
        }
    }

    void batches_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("maxCost");
        QTest::addColumn<int>("maxItems");
        QTest::addColumn<bool>("utf8Cost");
        QTest::addColumn<int>("batches");
        QStringList many;
        for (int i = 0; i < 120; ++i)
            many << QStringLiteral("text %1").arg(i);
        QString words;
        while (words.size() < 12000)
            words += QStringLiteral("some words here ");
        QString chinese;
        while (chinese.size() < 3000)
            chinese += QStringLiteral("汉字很多，");
        QTest::newRow("many short texts, by count") << many << 5000 << 50 << false << 3;
        QTest::newRow("one long text cut at blanks")
            << QStringList{words} << 5000 << 50 << false << 3;
        QTest::newRow("cost counted in bytes") << QStringList{chinese} << 5000 << 50 << true << 2;
        QTest::newRow("blanks around kept, blank text unsent")
            << QStringList{"  hello  ", "\n", "a\nb"} << 100 << 50 << false << 1;
    }
    void batches() {
        QFETCH(QStringList, texts);
        QFETCH(int, maxCost);
        QFETCH(int, maxItems);
        QFETCH(bool, utf8Cost);
        QFETCH(int, batches);
        translation::BatchLimits limits;
        limits.maxCost = maxCost;
        limits.maxItems = maxItems;
        if (utf8Cost)
            limits.cost = [](const QString& t) { return int(t.toUtf8().size()); };
        int sent = 0;
        const QStringList result =
            translation::translateInBatches(texts, limits, [&](const QStringList& batch) {
                ++sent;
                int cost = 0;
                QStringList out;
                for (const QString& t : batch) {
                    cost += utf8Cost ? t.toUtf8().size() : t.size();
                    out << t.toUpper();
                }
                if (batch.size() > maxItems || cost > maxCost)
                    qFatal("a batch over the limits");
                return out;
            });
        QStringList expected;
        for (const QString& t : texts)
            expected << t.toUpper();
        QCOMPARE(result, expected);
        QCOMPARE(sent, batches);
    }

    // The dictionary form is a GET: a long Chinese text must not make URLs
    // the service refuses.
    void googleKeepsItsUrlsShort() {
        m_fake->use();
        QString text;
        while (text.size() < 2000)
            text += QStringLiteral("一段很长的中文，");
        const QStringList result = translation::make(ids::TranslationService::google)
                                       ->translate({text}, ids::Language::zh, ids::Language::en);
        QCOMPARE(result, QStringList{text});
        const auto requests = m_fake->requests(Service::GoogleDict);
        QVERIFY(requests.size() > 5);
        for (const auto& r : requests)
            QVERIFY2(r.rawQuery.size() < 2000, qPrintable(QString::number(r.rawQuery.size())));
    }

    void googleFallsBackToGtx() {
        m_fake->use();
        FakeTranslator gtx;
        gtx.use();
        m_fake->setMode(Service::GoogleDict, Mode::RateLimited);
        const QStringList result =
            translation::make(ids::TranslationService::google)
                ->translate({QStringLiteral("first one"), QStringLiteral("second")},
                            ids::Language::en, ids::Language::zh);
        QCOMPARE(result, QStringList({"FIRST ONE", "SECOND"}));
        QCOMPARE(m_fake->requests(Service::GoogleDict).size(), 1);
        QCOMPARE(gtx.requests().size(), 1); // both lines in one request
        QCOMPARE(gtx.requests().first().text, QStringLiteral("first one\nsecond"));
    }
};

VELDRA_TEST_MAIN_WITH(TranslatorsTest, setUp)
#include "tst_translators.moc"
