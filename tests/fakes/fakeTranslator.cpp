/*
 * Serves one POST route: its handler turns each HTTP request into a Request, stores it and answers
 * by the mode then in force. Successful answers are built by translationAnswer() or fixedAnswer(),
 * while the failures are literal bodies. The handler runs on the server's threads while a test
 * calls the setters and requests(), so m_lock guards the mode, the fixed answer and the list. A
 * test constructs the fake, which starts it, and calls use() before the program sends anything.
 */
#include "tests/fakes/fakeTranslator.h"

#include <chrono>
#include <thread>

#include "presets/presets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace testSupport {

namespace {

// Plus signs become spaces before the percent decoding, so that an encoded plus survives:
// "a+b%2Bc" gives "a b+c". The other way round it would turn into a space.
QString formValue(const QByteArray& encoded) {
    QByteArray plain = encoded;
    plain.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(plain));
}

// Three cuts that never split a surrogate pair.
QList<QString> segmentsOf(const QString& text) {
    // Three parts come back for any length, and joined they give the text again: "abcd" is cut at
    // 1 and 2 into "a", "b", "cd", and a single character into "", "" and itself.
    QList<QString> parts;
    int start = 0;
    for (int k = 1; k <= 2; ++k) {
        int cut = qMax(start, text.size() * k / 3);
        // A cut before a low surrogate moves one unit on, so the pair stays whole in the earlier
        // part.
        if (cut > 0 && cut < text.size() && text.at(cut).isLowSurrogate())
            ++cut;
        parts << text.mid(start, cut - start);
        start = cut;
    }
    parts << text.mid(start);
    return parts;
}

// For "abcd" the segments translate to "A", null, "B" and "CD", so a client has to join them all
// and skip the null one to get "ABCD".
QByteArray translationAnswer(const FakeTranslator::Request& request) {
    if (request.text.trimmed().isEmpty()) // the service's answer to blank input
        return QJsonDocument(QJsonArray{QJsonValue(), QJsonValue(), request.source}).toJson();
    QJsonArray segments;
    const QList<QString> parts = segmentsOf(request.text);
    for (int i = 0; i < parts.size(); ++i) {
        segments.append(QJsonArray{parts[i].toUpper(), parts[i], QJsonValue(), QJsonValue(), 10});
        if (i == 0)
            segments.append(QJsonArray{QJsonValue(), QJsonValue(), QStringLiteral("pinyin")});
    }
    return QJsonDocument(QJsonArray{segments, QJsonValue(), request.source})
        .toJson(QJsonDocument::Compact);
}

// The original's slot stays empty, and the text that was sent plays no part, even when it is
// blank.
QByteArray fixedAnswer(const QString& fixed, const QString& source) {
    const QJsonArray segment{fixed, QString(), QJsonValue(), QJsonValue(), 10};
    return QJsonDocument(QJsonArray{QJsonArray{segment}, QJsonValue(), source})
        .toJson(QJsonDocument::Compact);
}

} // namespace

FakeTranslator::FakeTranslator() {
    // Reading the body itself: the library refuses form bodies over 8 KB
    // before any handler sees them, and a piece of Chinese text is larger.
    m_service.server().Post("/translate_a/single", [this](const httplib::Request& req,
                                                          httplib::Response& res,
                                                          const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        Request r;
        // The parameters come from the raw target's query, so that a q sent in the URL is told
        // apart from one in the body.
        const QUrlQuery url(QString::fromStdString(req.target).section(QLatin1Char('?'), 1));
        r.client = url.queryItemValue(QStringLiteral("client"));
        r.source = url.queryItemValue(QStringLiteral("sl"));
        r.target = url.queryItemValue(QStringLiteral("tl"));
        r.dt = url.queryItemValue(QStringLiteral("dt"));
        r.textInUrl = url.hasQueryItem(QStringLiteral("q"));
        r.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
        // Split before decoding: an ampersand inside the text arrives as %26 and does not end the
        // field. hasText tells an empty q from a missing one, and of several the last counts.
        for (const QByteArray& field : QByteArray::fromStdString(body).split('&')) {
            if (field.startsWith("q=")) {
                r.hasText = true;
                r.text = formValue(field.mid(2));
            }
        }
        Mode mode;
        QString fixed;
        {
            // The request is stored before it is answered, so a test can see it while the answer
            // is still held back. Mode and fixed answer are copied out, because holding the lock
            // through Hang or Slow would block setMode() and requests().
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests << r;
            mode = m_mode;
            fixed = m_fixed;
        }
        switch (mode) {
        case Mode::Translate:
            res.set_content((fixed.isEmpty() ? translationAnswer(r) : fixedAnswer(fixed, r.source))
                                .toStdString(),
                            "application/json");
            break;
        case Mode::RateLimited:
            res.status = 429;
            res.set_content("<html><body>Too Many Requests</body></html>", "text/html");
            break;
        case Mode::ServerError:
            res.status = 500;
            res.set_content("<html><body>Server Error</body></html>", "text/html");
            break;
        // Status 200 and a JSON type, but the text stops inside a string, so parsing fails.
        case Mode::BrokenBody:
            res.set_content("[[[\"半截", "application/json");
            break;
        case Mode::HtmlPage:
            res.set_content("<html><body>Sign in to the network</body></html>", "text/html");
            break;
        // Valid JSON, but an object where the client expects the outer array.
        case Mode::WrongShape:
            res.set_content("{\"sentences\":[{\"trans\":\"你好\"}]}", "application/json");
            break;
        case Mode::Hang:
            m_service.hang();
            break;
        // The sleep holds up only this request's handler. A text set by answerWith() is not used
        // here.
        case Mode::Slow:
            std::this_thread::sleep_for(std::chrono::seconds(1));
            res.set_content(translationAnswer(r).toStdString(), "application/json");
            break;
        }
    });
    // Started last, once the route is in place.
    m_service.start();
}

void FakeTranslator::setMode(Mode mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mode = mode;
}

void FakeTranslator::answerWith(const QString& fixed) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_fixed = fixed;
}

QList<FakeTranslator::Request> FakeTranslator::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void FakeTranslator::use() const {
    useHost(host());
}

// Static, so a fake with a server of its own can pass its host. The variables are set before
// presets::setUp() runs, and they stay set for the whole process, even after the fake is gone.
void FakeTranslator::useHost(const QString& host) {
    qputenv("VELDRA_CA_BUNDLE", FakeService::caBundlePath().toLocal8Bit());
    qputenv("VELDRA_TRANSLATE_HOST", host.toLocal8Bit());
    presets::setUp();
}

} // namespace testSupport
