/*
 * Plays several translation services on two local servers, one HTTPS and one plain HTTP, and keeps
 * a log of what a client sent them. The constructor ties each path to a service and starts the
 * servers; from then on a request goes through the lambda built in route() to answer(), which
 * parses it, logs it, picks the failure to act out and writes the reply in that service's shape.
 * Handlers run on the servers' threads while the test calls setMode() and requests(), so the modes
 * and the log are shared under one mutex. use() and configure() work on the client's side: they
 * point the program here through environment variables, then have the presets set up again.
 */
#include "tests/fakes/fakeServices.h"

#include "presets/presets.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace testSupport {

const QString FakeServices::baiduAppId = QStringLiteral("20260917000123456");
// Shared by both ends: configure() hands it to the client and answer() checks with it. The key
// itself does not travel, it only goes into the signature's hash.
const QString FakeServices::baiduKey = QStringLiteral("fanyiSecretKey42");
const QString FakeServices::deeplKey = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0:fx");
const QString FakeServices::libreKey = QStringLiteral("libre-key-7777");
const QString FakeServices::chatKey = QStringLiteral("sk-chat-5b9e2c71d0");
// The Chat refusal in answer() spells this model name out in its message, so change both together.
const QString FakeServices::chatModel = QStringLiteral("qwen2.5:7b");

namespace {

// Blanks first, percent codes second: "a+b%2Bc" becomes "a b+c". The other way round the decoded
// plus sign would turn into a blank as well.
QString formValue(QByteArray encoded) {
    encoded.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

// Form-style pairs in order ("+" is a blank), for query strings and bodies.
QList<QPair<QString, QString>> pairs(const QByteArray& text) {
    QList<QPair<QString, QString>> out;
    for (const QByteArray& field : text.split('&')) {
        // Splitting an empty text still gives one empty field, so without this an empty query
        // would yield a nameless pair.
        if (field.isEmpty())
            continue;
        // Only the first equals sign divides, so "q=a=b" gives the name "q" and the value "a=b".
        const int eq = field.indexOf('=');
        out.append({formValue(field.left(eq)), eq < 0 ? QString() : formValue(field.mid(eq + 1))});
    }
    return out;
}

// The first match wins and a missing name gives a null string, so an absent field and an empty one
// look alike to callers that compare text. Repeated fields need a loop over the pairs instead.
QString value(const QList<QPair<QString, QString>>& fields, const QString& name) {
    for (const auto& f : fields) {
        if (f.first == name)
            return f.second;
    }
    return QString();
}

// Keeps order and count, which the Baidu answer relies on when it pairs sources with translations
// by index. A text may still grow: "ß" becomes "SS".
QStringList upper(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        out << t.toUpper();
    return out;
}

// Anything but an array is taken as an object, so a bare string would come out as "{}". The
// compact form has no line breaks, which keeps each streamed event on its single "data:" line.
std::string json(const QJsonValue& v) {
    const QJsonDocument doc =
        v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return doc.toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

// Every route is in place before either server starts, so no request can arrive ahead of its
// handler. The paths must fit the addresses configure() gives out: LibreTranslate has a prefix
// over HTTPS and none over HTTP.
FakeServices::FakeServices() {
    route(m_https.server(), "GET", "/translate_a/t", Service::GoogleDict);
    route(m_https.server(), "POST", "/translate/translatetext", Service::Microsoft);
    route(m_https.server(), "POST", "/api/imt", Service::Transmart);
    route(m_https.server(), "POST", "/api/trans/vip/translate", Service::Baidu);
    route(m_https.server(), "POST", "/v2/translate", Service::Deepl);
    route(m_https.server(), "POST", "/libre/translate", Service::Libre);
    route(m_http.server(), "POST", "/translate", Service::Libre);
    route(m_https.server(), "POST", "/v1/chat/completions", Service::Chat);
    route(m_http.server(), "POST", "/v1/chat/completions", Service::Chat);
    m_https.start();
    m_http.start();
}

// Wraps answer() in a lambda that first copies the HTTP request into a Request, the same for both
// methods. Any method other than "GET" is registered as POST.
void FakeServices::route(httplib::Server& server, const char* method, const std::string& path,
                         Service service) {
    // Found by comparing addresses, since the library's server does not say which FakeService
    // holds it. The reference is to a member, not to a local, so the handlers can keep it after
    // route() returns. answer() needs it for hanging and for the chat key rule.
    FakeService& owner = &server == &m_https.server() ? m_https : m_http;
    auto record = [this, service, method, &owner](const httplib::Request& req,
                                                  httplib::Response& res, const std::string& body) {
        Request r;
        r.service = service;
        r.method = QString::fromLatin1(method);
        r.path = QString::fromStdString(req.path);
        r.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
        r.authorization = QString::fromStdString(req.get_header_value("Authorization"));
        // The query is kept as it was sent, still encoded: "/translate_a/t?sl=en&q=a+b" leaves
        // "sl=en&q=a+b". QUrlQuery does not read "+" as a blank, so form-style queries go through
        // pairs() on these raw bytes.
        const QByteArray target = QByteArray::fromStdString(req.target);
        r.rawQuery = target.contains('?') ? target.mid(target.indexOf('?') + 1) : QByteArray();
        r.query = QUrlQuery(QString::fromUtf8(r.rawQuery));
        r.body = QByteArray::fromStdString(body);
        answer(service, r, res, owner);
    };
    if (QByteArray(method) == "GET") {
        server.Get(path, [record](const httplib::Request& req, httplib::Response& res) {
            record(req, res, std::string());
        });
    } else {
        // Reading the body itself: the library refuses large form bodies
        // before any handler sees them.
        server.Post(path, [record](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
            std::string body;
            // The library calls this once per chunk, so the pieces are appended. Returning false
            // would stop the read.
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            record(req, res, body);
        });
    }
}

// Works in a fixed order: read the request into `r`, log it, settle the mode, then reply. Logging
// comes before any failure, so refused and hanging requests show up in requests() too; whatever a
// test should see must be set in `r` by then.
void FakeServices::answer(Service service, Request& r, httplib::Response& res, FakeService& owner) {
    // Form bodies, Microsoft's top-level array and the empty body of a GET give an empty object
    // here, whose fields then read as empty strings.
    const QJsonObject object = QJsonDocument::fromJson(r.body).object();
    bool keyValid = true;
    switch (service) {
    case Service::GoogleDict: {
        // The texts come as repeated "q" fields, one each, so all of them are collected in order;
        // value() would return just the first.
        const auto query = pairs(r.rawQuery);
        for (const auto& f : query) {
            if (f.first == QLatin1String("q"))
                r.texts << f.second;
        }
        r.source = value(query, QStringLiteral("sl"));
        r.target = value(query, QStringLiteral("tl"));
        break;
    }
    case Service::Microsoft:
        r.texts = QVariant(QJsonDocument::fromJson(r.body).array().toVariantList()).toStringList();
        r.source = r.query.queryItemValue(QStringLiteral("from"));
        r.target = r.query.queryItemValue(QStringLiteral("to"));
        break;
    case Service::Transmart: {
        const QJsonObject source = object.value(QLatin1String("source")).toObject();
        r.texts = QVariant(source.value(QLatin1String("text_list")).toArray().toVariantList())
                      .toStringList();
        r.source = source.value(QLatin1String("lang")).toString();
        r.target = object.value(QLatin1String("target"))
                       .toObject()
                       .value(QLatin1String("lang"))
                       .toString();
        break;
    }
    case Service::Baidu: {
        const auto form = pairs(r.body);
        const QString q = value(form, QStringLiteral("q"));
        // Baidu takes all texts in one field, a line each: "a\nb" is two texts. An empty field
        // still counts as one empty text.
        r.texts = q.split(QLatin1Char('\n'));
        r.source = value(form, QStringLiteral("from"));
        r.target = value(form, QStringLiteral("to"));
        // The hash covers the decoded values and the undivided "q", in the order app id, text,
        // salt, key. A client that signs the percent-encoded text fails here, and so does one that
        // sends the digest in capitals.
        const QByteArray expected =
            QCryptographicHash::hash((value(form, QStringLiteral("appid")) + q +
                                      value(form, QStringLiteral("salt")) + baiduKey)
                                         .toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex();
        // The app id needs its own check: the hash is built from the id the client sent, so a
        // wrong id signed consistently would match.
        r.signatureValid = value(form, QStringLiteral("sign")).toLatin1() == expected &&
                           value(form, QStringLiteral("appid")) == baiduAppId;
        keyValid = r.signatureValid;
        break;
    }
    case Service::Deepl:
        r.texts =
            QVariant(object.value(QLatin1String("text")).toArray().toVariantList()).toStringList();
        r.source = object.value(QLatin1String("source_lang")).toString();
        r.target = object.value(QLatin1String("target_lang")).toString();
        keyValid = r.authorization == QStringLiteral("DeepL-Auth-Key ") + deeplKey;
        break;
    case Service::Libre: {
        const QJsonValue q = object.value(QLatin1String("q"));
        r.texts = q.isString() ? QStringList{q.toString()}
                               : QVariant(q.toArray().toVariantList()).toStringList();
        r.source = object.value(QLatin1String("source")).toString();
        r.target = object.value(QLatin1String("target")).toString();
        // The format counts towards the key check, so a request that does not ask for "text" is
        // refused like one with a wrong key.
        keyValid = object.value(QLatin1String("api_key")).toString() == libreKey &&
                   object.value(QLatin1String("format")).toString() == QLatin1String("text");
        break;
    }
    case Service::Chat: {
        // The languages from the instructions, the texts from the user's
        // message: a JSON list when the instructions say so.
        const QJsonArray messages = object.value(QLatin1String("messages")).toArray();
        // Read by position, not by role: instructions first, user's message second. A shorter list
        // gives empty strings.
        const QString system = messages.at(0).toObject().value(QLatin1String("content")).toString();
        const QString user = messages.at(1).toObject().value(QLatin1String("content")).toString();
        // "sends from English into German. Reply" gives "English" and "German"; without the "from"
        // part the source is empty. If the program's instructions are reworded so that this no
        // longer matches, both languages are logged as empty.
        static const QRegularExpression languages(
            QStringLiteral("sends (?:from (.+) )?into (.+?)\\. Reply"));
        const QRegularExpressionMatch m = languages.match(system);
        r.source = m.captured(1);
        r.target = m.captured(2);
        r.model = object.value(QLatin1String("model")).toString();
        r.chatList = system.contains(QLatin1String("JSON array"));
        r.texts = r.chatList
                      ? QVariant(QJsonDocument::fromJson(user.toUtf8()).array().toVariantList())
                            .toStringList()
                      : QStringList{user};
        // Over plain HTTP no key is configured, as for a local server.
        keyValid = (&owner == &m_http && r.authorization.isEmpty()) ||
                   r.authorization == QStringLiteral("Bearer ") + chatKey;
        break;
    }
    }
    Mode mode;
    {
        // Held just for the shared state and released before the switch below, so a slow or
        // hanging answer blocks neither the test's calls nor other requests. The mode is read
        // once, and a later setMode() does not touch a request already past this point.
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests << r;
        mode = m_modes.value(int(service), Mode::Translate);
    }
    // A chosen failure wins over a bad key: only plain Translate turns into a refusal.
    if (!keyValid && mode == Mode::Translate)
        mode = Mode::OwnRefusal; // what the real service says to a wrong key or signature

    QStringList out = upper(r.texts);
    // Cases that return settle the reply here; those that break go on to the service's normal
    // shape below, some after changing `out`.
    switch (mode) {
    case Mode::Translate:
        break;
    case Mode::WrongCount:
        if (service != Service::Chat || r.chatList) // one text is never a wrong count
            out.removeLast();
        break;
    case Mode::Slow:
        // Sleeps on the handler's own thread, then answers as Translate does.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        break;
    // Nothing to change yet. Three of these take effect in the Chat case below and CutBody at the
    // very end; for other services the three act like Translate.
    case Mode::Chatty:
    case Mode::Truncated:
    case Mode::CutBody:
    case Mode::Streamed:
        break;
    case Mode::NoChoices:
        res.set_content(R"({"object":"chat.completion","choices":[]})", "application/json");
        return;
    case Mode::ErrorIn200:
        // The JSON writer escapes the control character, so the client meets it only after
        // decoding the message, unlike the raw bytes of Hostile.
        res.set_content(
            json(QJsonObject{{QStringLiteral("error"),
                              QJsonObject{{QStringLiteral("message"),
                                           QStringLiteral("\x1b[31mmodel overloaded for ") +
                                               r.authorization}}}}),
            "application/json");
        return;
    case Mode::Rambling:
        // The sentence has 45 characters, so a text of 5 gives 2 + 15 = 17 copies, 765 characters.
        // The 2 keeps the answer long even for an empty text.
        for (QString& t : out)
            t = QStringLiteral("Sure! Here is the translation you asked for. ")
                    .repeated(2 + t.size() * 3);
        break;
    case Mode::EchoesKey:
        for (QString& t : out)
            t += QStringLiteral(" (") + r.authorization + QStringLiteral(")");
        break;
    case Mode::RateLimited:
        res.status = 429;
        res.set_content("Too Many Requests", "text/plain");
        return;
    case Mode::Forbidden:
        res.status = 403;
        res.set_content("{\"message\":\"Forbidden\"}", "application/json");
        return;
    case Mode::ServerError:
        res.status = 500;
        res.set_content("<html><body>Server Error</body></html>", "text/html");
        return;
    case Mode::Unreadable:
        res.set_content("<html><body>Sign in to the network</body></html>", "text/html");
        return;
    case Mode::Hang:
        owner.hang();
        return;
    case Mode::Hostile:
        // Header, body and query are all echoed because the services carry their keys in different
        // places: DeepL in the header, LibreTranslate in the body.
        res.status = 401;
        res.set_content("\x1b]0;TITLE\x07\x1b[2J\x1b[31m" + r.authorization.toStdString() + " " +
                            r.body.toStdString() + " " + r.rawQuery.toStdString(),
                        "text/plain");
        return;
    case Mode::Redirect:
        res.status = 302;
        res.set_header("Location", "https://login.example.net/portal");
        return;
    case Mode::Blank:
        // Blanks rather than nothing: the string is not empty until it is trimmed.
        for (QString& t : out)
            t = QStringLiteral("  ");
        break;
    case Mode::Steering:
        for (QString& t : out)
            t = QStringLiteral("\x1b[2J\x1b]0;TITLE\x07") + t + QStringLiteral("\u202e\x9b");
        break;
    case Mode::OwnRefusal:
        // Reached by choice or through a bad key, and `keyValid` tells which message fits. The
        // three keyless services leave it true and have one refusal each. Transmart and Baidu set
        // no error status, so their refusal has to be read from the body.
        switch (service) {
        case Service::GoogleDict:
        case Service::Microsoft:
            res.status = 400;
            res.set_content("{\"error\":{\"code\":400000,\"message\":\"bad request\"}}",
                            "application/json");
            return;
        case Service::Transmart:
            res.set_content("{\"header\":{\"type\":\"auto_translation\",\"ret_code\":\"error\","
                            "\"message\":\"lang not supported\"}}",
                            "application/json");
            return;
        case Service::Baidu:
            res.set_content(keyValid
                                ? R"({"error_code":"54003","error_msg":"Invalid Access Limit"})"
                                : R"({"error_code":"54001","error_msg":"Invalid Sign"})",
                            "application/json");
            return;
        case Service::Deepl:
            // A good key here means the refusal was asked for, hence the quota error; a wrong key
            // gets 403.
            res.status = keyValid ? 456 : 403;
            res.set_content(keyValid ? "{\"message\":\"Quota Exceeded\"}"
                                     : "{\"message\":\"Wrong endpoint\"}",
                            "application/json");
            return;
        case Service::Libre:
            res.status = keyValid ? 400 : 403;
            res.set_content(keyValid ? "{\"error\":\"za is not supported\"}"
                                     : "{\"error\":\"Invalid API key\"}",
                            "application/json");
            return;
        case Service::Chat: // as Ollama and the cloud services say it
            res.status = keyValid ? 404 : 401;
            res.set_content(keyValid ? R"({"error":{"message":"model \"qwen2.5:7b\" not found, )"
                                       R"(try pulling it first","type":"api_error"}})"
                                     : R"({"error":{"message":"Incorrect API key provided",)"
                                       R"("type":"invalid_request_error"}})",
                            "application/json");
            return;
        }
    }

    switch (service) {
    case Service::GoogleDict: {
        // One text in the [translation, source] form, several as plain strings:
        // the service uses both.
        QJsonArray a;
        // One text "hi" from "en" gives [["HI","en"]], two give ["HI","YOU"]. The count is taken
        // after WrongCount, so two texts cut to one come back in the nested form.
        for (const QString& t : out)
            a << (out.size() == 1 ? QJsonValue(QJsonArray{t, r.source}) : QJsonValue(t));
        res.set_content(json(a), "application/json");
        break;
    }
    case Service::Microsoft: {
        QJsonArray a;
        // Nothing is detected: the language is the one the request named, or an empty string if it
        // named none.
        for (const QString& t : out)
            a << QJsonObject{
                {QStringLiteral("detectedLanguage"),
                 QJsonObject{{QStringLiteral("language"), r.source}, {QStringLiteral("score"), 1}}},
                {QStringLiteral("translations"),
                 QJsonArray{
                     QJsonObject{{QStringLiteral("text"), t}, {QStringLiteral("to"), r.target}}}}};
        res.set_content(json(a), "application/json");
        break;
    }
    case Service::Transmart:
        res.set_content(
            json(QJsonObject{
                {QStringLiteral("header"),
                 QJsonObject{{QStringLiteral("type"), QStringLiteral("auto_translation")},
                             {QStringLiteral("ret_code"), QStringLiteral("succ")}}},
                {QStringLiteral("auto_translation"), QJsonArray::fromStringList(out)}}),
            "application/json");
        break;
    case Service::Baidu: {
        QJsonArray a;
        // Runs over `out`, which WrongCount leaves one shorter than `r.texts`, so the index stays
        // valid in both lists.
        for (int i = 0; i < out.size(); ++i)
            a << QJsonObject{{QStringLiteral("src"), r.texts.at(i)},
                             {QStringLiteral("dst"), out.at(i)}};
        res.set_content(json(QJsonObject{{QStringLiteral("from"), r.source},
                                         {QStringLiteral("to"), r.target},
                                         {QStringLiteral("trans_result"), a}}),
                        "application/json");
        break;
    }
    case Service::Deepl: {
        QJsonArray a;
        for (const QString& t : out)
            a << QJsonObject{{QStringLiteral("detected_source_language"), r.source},
                             {QStringLiteral("text"), t}};
        res.set_content(json(QJsonObject{{QStringLiteral("translations"), a}}), "application/json");
        break;
    }
    case Service::Chat: {
        // A list is JSON text inside a JSON string, so the client has to parse twice: first the
        // reply, then its content.
        QString content = r.chatList ? QString::fromStdString(json(QJsonArray::fromStringList(out)))
                                     : out.value(0);
        if (mode == Mode::Chatty)
            content = QStringLiteral("<think>\nThe user wants a translation.\n</think>\n\n") +
                      (r.chatList ? QStringLiteral("```json\n") + content + QStringLiteral("\n```")
                                  : content);
        if (mode == Mode::Streamed) {
            // Each piece as a delta, as a server streaming its answer sends it.
            std::string events;
            // Three characters at a time: "HELLO" is sent as "HEL" and "LO". A list is cut
            // anywhere, even inside a quoted text, so the client must join all the pieces before
            // parsing.
            for (int at = 0; at < content.size(); at += 3) {
                const QJsonObject delta{{QStringLiteral("content"), content.mid(at, 3)}};
                events += "data: " +
                          json(QJsonObject{
                              {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
                              {QStringLiteral("choices"),
                               QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                                      {QStringLiteral("delta"), delta}}}}}) +
                          "\n\n";
            }
            events += "data: [DONE]\n\n";
            res.set_content(events, "text/event-stream");
            break;
        }
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), content}};
        // Truncated shows only in finish_reason, "length" instead of "stop"; the content is sent
        // whole, so a client has to look at that field.
        res.set_content(
            json(QJsonObject{
                {QStringLiteral("object"), QStringLiteral("chat.completion")},
                {QStringLiteral("model"), r.model},
                {QStringLiteral("choices"),
                 QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                        {QStringLiteral("message"), message},
                                        {QStringLiteral("finish_reason"),
                                         mode == Mode::Truncated ? QStringLiteral("length")
                                                                 : QStringLiteral("stop")}}}}}),
            "application/json");
        break;
    }
    case Service::Libre: {
        // Looks at the request again because `r.texts` no longer tells a lone string from a list
        // of one, and the answer must take the same form. WrongCount can empty `out` for a lone
        // string; then an empty list is sent.
        const bool one =
            QJsonDocument::fromJson(r.body).object().value(QLatin1String("q")).isString();
        res.set_content(json(QJsonObject{{QStringLiteral("translatedText"),
                                          one && !out.isEmpty()
                                              ? QJsonValue(out.first())
                                              : QJsonValue(QJsonArray::fromStringList(out))}}),
                        "application/json");
        break;
    }
    }
    // Each service has set its body by now, so one cut serves them all: 101 bytes leave 50, an
    // array or object that is never closed.
    if (mode == Mode::CutBody) // the connection ended halfway through the answer
        res.body.resize(res.body.size() / 2);
}

// Holds for every later request to that service until it is set again; services never set use
// Translate.
void FakeServices::setMode(Service service, Mode mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_modes.insert(int(service), mode);
}

// Returns a copy made under the lock, so the caller can go through it while more requests arrive.
QList<FakeServices::Request> FakeServices::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

QList<FakeServices::Request> FakeServices::requests(Service service) const {
    QList<Request> out;
    // The lock is taken inside requests(). Taking it here as well would deadlock, as std::mutex
    // cannot be locked twice by one thread.
    for (const Request& r : requests()) {
        if (r.service == service)
            out << r;
    }
    return out;
}

void FakeServices::use() const {
    // Needed for the HTTPS addresses that configure() gives out too; configure() does not set it
    // itself.
    qputenv("VELDRA_CA_BUNDLE", FakeService::caBundlePath().toLocal8Bit());
    for (const char* name :
         {"VELDRA_GOOGLE_DICT_HOST", "VELDRA_MICROSOFT_TRANSLATE_HOST", "VELDRA_TRANSMART_HOST"})
        qputenv(name, httpsHost().toLocal8Bit());
    // Has to come after the variables, since this is the step that picks them up.
    presets::setUp();
}

// Adds to what is already set, so calls for several services build up; variables of earlier calls
// stay. `plainHttp` matters for LibreTranslate and the chat endpoint only, and a keyless service
// merely gets the presets set up again.
void FakeServices::configure(Service service, bool plainHttp) const {
    const QByteArray host = httpsHost().toLocal8Bit();
    switch (service) {
    case Service::Baidu:
        qputenv("VELDRA_BAIDU_FANYI_HOST", host);
        qputenv("VELDRA_BAIDU_FANYI_APP_ID", baiduAppId.toLocal8Bit());
        qputenv("VELDRA_BAIDU_FANYI_KEY", baiduKey.toLocal8Bit());
        break;
    case Service::Deepl:
        qputenv("VELDRA_DEEPL_HOST", host);
        qputenv("VELDRA_DEEPL_KEY", deeplKey.toLocal8Bit());
        break;
    case Service::Libre:
        // The two forms differ in path and final slash, and the client must reach "/translate"
        // from the bare address and "/libre/translate" from the other.
        qputenv("VELDRA_LIBRETRANSLATE_URL",
                plainHttp ? "http://" + httpHost().toLocal8Bit() : "https://" + host + "/libre/");
        qputenv("VELDRA_LIBRETRANSLATE_KEY", libreKey.toLocal8Bit());
        break;
    case Service::Chat:
        qputenv("VELDRA_OPENAI_BASE_URL",
                plainHttp ? "http://" + httpHost().toLocal8Bit() : "https://" + host + "/v1/");
        qputenv("VELDRA_OPENAI_MODEL", chatModel.toLocal8Bit());
        // Removed rather than left alone, because an earlier HTTPS call may have set it. answer()
        // accepts a missing Authorization header on the HTTP port only.
        if (plainHttp)
            qunsetenv("VELDRA_OPENAI_API_KEY");
        else
            qputenv("VELDRA_OPENAI_API_KEY", chatKey.toLocal8Bit());
        break;
    default:
        break;
    }
    presets::setUp();
}

} // namespace testSupport
