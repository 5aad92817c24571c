// A chat endpoint in the common OpenAI-compatible form (POST
// {base}/chat/completions): a local model behind Ollama or a llama.cpp
// server, or a cloud account. The model is told to translate and to answer
// with the translation alone; several texts go as a JSON array and come back
// as one, and a model that does not keep the list gets them one at a time.
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/ownServer.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace translation {

namespace {

const QString urlVariable = QStringLiteral("VELDRA_OPENAI_BASE_URL");

// The languages by the names models know best.
QString englishName(ids::Language language) {
    using L = ids::Language;
    switch (language) {
    case L::zh:
        return QStringLiteral("Simplified Chinese");
    case L::zhHant:
        return QStringLiteral("Traditional Chinese");
    case L::en:
        return QStringLiteral("English");
    case L::pt:
        return QStringLiteral("Portuguese");
    case L::fr:
        return QStringLiteral("French");
    case L::de:
        return QStringLiteral("German");
    case L::it:
        return QStringLiteral("Italian");
    case L::es:
        return QStringLiteral("Spanish");
    case L::ru:
        return QStringLiteral("Russian");
    case L::ja:
        return QStringLiteral("Japanese");
    case L::ko:
        return QStringLiteral("Korean");
    case L::vi:
        return QStringLiteral("Vietnamese");
    case L::no:
        return QStringLiteral("Norwegian");
    case L::bo:
        return QStringLiteral("Tibetan");
    case L::ug:
        return QStringLiteral("Uyghur");
    case L::za:
        return QStringLiteral("Zhuang");
    case L::th:
        return QStringLiteral("Thai");
    case L::uk:
        return QStringLiteral("Ukrainian");
    case L::fi:
        return QStringLiteral("Finnish");
    case L::zhEn:
    case L::automatic:
        break;
    }
    return QString();
}

// `source` empty: the model finds the language itself.
QString instructions(const QString& source, const QString& target, bool list) {
    const QString from = source.isEmpty() ? QString() : QStringLiteral("from %1 ").arg(source);
    QString text =
        QStringLiteral("You are a translation engine. Translate the text the user sends %1"
                       "into %2. Reply with the translation only: no explanations, notes, "
                       "quotes or added text. Keep the line breaks.")
            .arg(from, target);
    if (list)
        text += QStringLiteral(" The user sends a JSON array of texts. Reply with a JSON array of "
                               "their translations, in the same order and of the same length, "
                               "and nothing else.");
    return text;
}

// Where the request goes: {base}/chat/completions, with /v1 for a bare
// server address (Ollama, LM Studio and llama.cpp all serve it there).
QString endpoint(const QString& configured) {
    QString base = configured.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/chat/completions")))
        return ownServerUrl(base, QString(), urlVariable);
    const bool bare = QUrl(base).path().isEmpty();
    return ownServerUrl(
        base, bare ? QStringLiteral("/v1/chat/completions") : QStringLiteral("/chat/completions"),
        urlVariable);
}

// A reasoning model's thoughts before its answer are no translation.
QString withoutThoughts(QString content) {
    static const QRegularExpression thoughts(QStringLiteral("^\\s*<think>.*?</think>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    content.remove(thoughts);
    return content.trimmed();
}

// The message's text: a string, or (some servers) a list of text parts.
std::optional<QString> contentOf(const QJsonValue& content) {
    if (content.isString())
        return content.toString();
    if (!content.isArray())
        return std::nullopt;
    QString joined;
    for (const QJsonValue& part : content.toArray())
        joined += part.toObject().value(QLatin1String("text")).toString();
    return joined;
}

// Some servers and proxies stream although "stream": false was asked:
// server-sent events, each "data:" line a chunk whose delta holds a piece of
// the answer. Nothing when the body is no such stream.
std::optional<QString> streamedContent(const QByteArray& body) {
    if (!body.trimmed().startsWith("data:"))
        return std::nullopt;
    QString content;
    for (const QByteArray& line : body.split('\n')) {
        const QByteArray event = line.trimmed();
        if (!event.startsWith("data:"))
            continue;
        const QByteArray data = event.mid(5).trimmed();
        if (data == "[DONE]")
            break;
        QJsonParseError error{};
        const QJsonDocument chunk = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError || !chunk.isObject())
            unreadable(QStringLiteral("流式回答中有一段不是 JSON"));
        const QJsonObject choice =
            chunk.object().value(QLatin1String("choices")).toArray().first().toObject();
        content += choice.value(QLatin1String("delta"))
                       .toObject()
                       .value(QLatin1String("content"))
                       .toString();
        if (choice.value(QLatin1String("finish_reason")).toString() == QLatin1String("length"))
            throw Refusal(QStringLiteral("回答在模型的长度上限处被截断"), 0, false);
    }
    return content;
}

QString ask(const QString& url, const QString& system, const QString& user) {
    const presets::Deployment& d = presets::deployment();
    const QJsonObject request{
        {QStringLiteral("model"), d.chatModel},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                {QStringLiteral("content"), system}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), user}}}},
        {QStringLiteral("temperature"), 0},
        {QStringLiteral("stream"), false},
    };
    QList<QByteArray> headers;
    if (!d.chatKey.isEmpty())
        headers << "Authorization: Bearer " + d.chatKey.toUtf8();
    const http::Response response = http::postBody(
        url, "application/json", QJsonDocument(request).toJson(QJsonDocument::Compact), headers);
    if (response.status != 200)
        throw statusRefusal(response);
    if (const std::optional<QString> streamed = streamedContent(response.body))
        return withoutThoughts(*streamed);
    const QJsonObject answer = readJson(response.body).object();
    const QJsonArray choices = answer.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty()) {
        // Some servers answer an error with status 200.
        const QString message = http::serviceMessage(response.body);
        if (!message.isEmpty())
            throw Refusal(QStringLiteral("拒绝了请求：") + message, 0, false);
        unreadable(QStringLiteral("缺少 choices"));
    }
    const QJsonObject choice = choices.first().toObject();
    const std::optional<QString> content = contentOf(
        choice.value(QLatin1String("message")).toObject().value(QLatin1String("content")));
    if (!content)
        unreadable(QStringLiteral("缺少 message.content"));
    if (choice.value(QLatin1String("finish_reason")).toString() == QLatin1String("length"))
        throw Refusal(QStringLiteral("回答在模型的长度上限处被截断"), 0, false);
    return withoutThoughts(*content);
}

// The list in a model's answer, in a code block or not; nothing when the
// answer holds no list of texts.
std::optional<QStringList> listIn(const QString& answer) {
    const int open = answer.indexOf(QLatin1Char('['));
    const int close = answer.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < open)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.mid(open, close - open + 1).toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

QStringList batch(const QString& url, const QStringList& texts, const QString& source,
                  const QString& target) {
    const QString one = instructions(source, target, false);
    QStringList out;
    if (texts.size() > 1) {
        const QString answer = ask(
            url, instructions(source, target, true),
            QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact)));
        const std::optional<QStringList> list = listIn(answer);
        if (list && list->size() == texts.size())
            return *list;
    }
    for (const QString& text : texts)
        out << ask(url, one, text);
    return out;
}

class Chat : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::chat; }

    QStringList translate(const QStringList& texts, ids::TranslationSource sourceLanguage,
                          ids::Language targetLanguage) const override {
        const presets::Deployment& d = presets::deployment();
        if (d.chatUrl.isEmpty())
            throw http::Failure(
                http::Failure::Kind::Setup,
                QStringLiteral("需要 OpenAI 兼容接口的地址（%1）").arg(urlVariable));
        if (d.chatModel.isEmpty())
            throw http::Failure(http::Failure::Kind::Setup,
                                QStringLiteral("需要模型名称（VELDRA_OPENAI_MODEL）"));
        const QString url = endpoint(d.chatUrl);
        // Only the translation table's languages, as for every service.
        sourceCodeFor(service(), sourceLanguage);
        codeFor(service(), targetLanguage, Side::target);
        const QString source = sourceLanguage ? englishName(*sourceLanguage) : QString();
        const QString target = englishName(targetLanguage);
        // Small requests: a local model answers each within the time limit.
        BatchLimits limits;
        limits.maxCost = 1500;
        limits.maxItems = 20;
        return translateInBatches(
            texts, limits, [&](const QStringList& b) { return batch(url, b, source, target); });
    }
};

} // namespace

QString chatEndpoint(const QString& configured) {
    return endpoint(configured);
}

std::unique_ptr<Translator> makeChat() {
    return std::make_unique<Chat>();
}

} // namespace translation
