// The local HTTP API against hostile and broken clients: lengths that cannot
// be read one way only, wrong types, pictures that unpack into too much,
// texts that would steer a terminal, clients that trickle or leave. Every
// answer is one JSON refusal, no client holds the API, and a client that
// leaves takes its work with it. Served by the real RemoteRequests; the
// translation goes to the fake services on 127.0.0.1.
#include "app/moduleSetUp.h"
#include "flows/operationGate.h"
#include "remote/httpApi.h"
#include "remote/remoteRequests.h"
#include "settings/ini.h"
#include "tests/fakes/fakeServices.h"
#include "tests/remote/httpCalls.h"
#include "tests/support/testMain.h"

#include <QJsonDocument>
#include <QtEndian>

#include <memory>
#include <vector>

#include <zlib.h>

using httpCalls::Raw;
using testSupport::FakeServices;

namespace {

// Requests are put together byte by byte and sent over sockets to an HttpApi in this same process,
// which passes them to a RemoteRequests working under one OperationGate. The client side runs in
// other threads, so that this thread's event loop stays free for the work and for the fake
// services. A test judges the status, the JSON and the way the connection closed, and asks the
// gate whether any work was left behind. The API and the gate are shared by all tests here, so
// each has to leave them idle and the fake service translating.
void setUp() {
    setUpModules();
    ini::init();
}

// Compact and in UTF-8, so size() of the result is the number of bytes that posted() announces.
std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The length counts the data alone, while the checksum covers type and data. A 13-byte header thus
// becomes 4 + 4 + 13 + 4 = 25 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    // The checksum must be right: a damaged chunk would be refused for the damage, and the checks
    // of the size would not be reached.
    qToBigEndian(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
        crc.data());
    return chunk + typed + crc;
}

// A PNG of `width` × `height` blank pixels at `depth` bits per channel,
// RGBA: a few hundred kilobytes however much it unpacks into. `rows` of
// them are written; a header alone is enough to be measured.
QByteArray blankPng(int width, int height, int depth, int rows) {
    // Width and height take four bytes each, most significant first, then come depth and colour
    // type. The last three bytes stay 0, which is the plain form: ordinary compression and
    // filters, no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = 6; // RGBA
    z_stream stream{};
    deflateInit(&stream, 9);
    // One filter byte, then four channels per pixel. 5000 pixels at 16 bits give 1 + 5000 × 4 × 16
    // / 8 = 40001 bytes, and 5100 such rows unpack into about 204 MB.
    const QByteArray row(1 + width * 4 * depth / 8, '\0');
    QByteArray packed;
    char out[65536];
    // One pass more than there are rows: the last has no input and only finishes the stream. With
    // rows = 1, y = 0 feeds the row and y = 1 ends it.
    for (int y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        // An output buffer filled to the brim may mean that more is waiting, so deflate() is
        // called again until it leaves room. Only then may the next row replace the input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, int(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    // The header states the full height even when fewer rows were packed, which is how a tiny file
    // can claim 60000 × 60000.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", packed) + pngChunk("IEND", QByteArray());
}

// Line breaks and tabs pass, as they only lay text out. Found are the other controls, DEL and the
// C1 range, and the characters that override or isolate the writing direction: ESC (0x1b) gives
// true, '\n' gives false.
bool hasSteering(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\n' && u != '\t') || (u >= 0x7f && u <= 0x9f) ||
            (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

} // namespace

// The API works on the requests and the requests on the gate, so they are built in the order gate,
// requests, API and taken down the other way round. A single API serves all the tests, on the port
// it was given at the start.
class HostileRequestsTest : public QObject {
    Q_OBJECT

    FakeServices m_fakes;
    std::unique_ptr<OperationGate> m_gate;
    std::unique_ptr<RemoteRequests> m_requests;
    std::unique_ptr<HttpApi> m_api;

    // A request as it goes on the wire, with this API's host and token.
    std::string request(const std::string& line, const std::string& headers,
                        const std::string& body = std::string()) const {
        // Each line in `headers` must bring its own line end; the empty line that closes the
        // headers is added here. Host and token are right, so a refusal comes from the form under
        // test and not from a failed login.
        return line + "\r\nHost: 127.0.0.1:" + std::to_string(m_api->port()) +
               "\r\nAuthorization: Bearer " + m_api->token().toStdString() + "\r\n" + headers +
               "\r\n" + body;
    }
    std::string posted(const std::string& path, const std::string& type,
                       const std::string& body) const {
        // The length is taken from the body and is therefore true. The forms that lie about their
        // length call request() directly.
        return request("POST " + path + " HTTP/1.1",
                       "Content-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n",
                       body);
    }
    Raw exchange(const std::string& bytes, size_t trickleFrom = std::string::npos) {
        // The socket calls block, so they run in a thread of their own. Capturing by reference
        // holds, because the function does not return before that thread has ended.
        std::future<Raw> answer = std::async(std::launch::async, [&] {
            return httpCalls::exchange(m_api->port(), bytes, trickleFrom);
        });
        // The lambda takes the bare return of the QTRY macro, which a function returning Raw
        // cannot contain. Waiting this way keeps the event loop running, which a plain get() would
        // stop.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 150000);
        }();
        // Waits for the thread even after a timeout above, so a client that never ends would hold
        // the test here.
        return answer.get();
    }

private slots:
    void initTestCase() {
        m_fakes.use();
        m_fakes.configure(FakeServices::Service::Libre, true);
        m_gate = std::make_unique<OperationGate>();
        // Engine and language are fixed here, so recognitions do not depend on stored settings.
        m_requests = std::make_unique<RemoteRequests>(*m_gate, [] {
            return requestOptions::Recognition{ids::Engine::tesseract, ids::Language::en};
        });
        m_api = std::make_unique<HttpApi>(*m_requests);
        // Short, so that slow clients are cut within the test's seconds.
        m_api->setClientLimits({std::chrono::milliseconds(2500), std::chrono::seconds(10)});
        // Port 0 lets the system choose a free port; the requests then ask m_api->port() for it.
        QCOMPARE(m_api->start(0), QString());
    }
    void cleanupTestCase() {
        // The API goes first, since it holds a reference to the requests, and they in turn were
        // given the gate.
        m_api.reset();
        m_requests.reset();
    }

    // Each answered at once (or when its time is up) with one JSON refusal
    // that names the cause, free of anything that could steer a terminal.
    void hostileRequests_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cause"); // part of the error
        QTest::newRow("a negative Content-Length") << "negativeLength" << 400 << "badRequest"
                                                   << "Content-Length 不是字节数";
        // Too large even for 64 bits. It is answered as a body that is too large, not as a
        // malformed number.
        QTest::newRow("a Content-Length beyond any number") << "endlessLength" << 413 << "tooLarge"
                                                            << "请求体太大";
        // The body could end after 2 bytes or after 40. Two readers might choose differently, so
        // neither length is taken.
        QTest::newRow("two Content-Lengths") << "twoLengths" << 400 << "badRequest"
                                             << "多个 Content-Length";
        QTest::newRow("a Content-Length beside chunks") << "lengthAndChunks" << 400 << "badRequest"
                                                        << "Transfer-Encoding";
        // 太慢 is "too slow". The three forms with this cause end by the short limits set in
        // initTestCase(), not by anything in their bytes.
        QTest::newRow("headers that never end") << "slowHeaders" << 408 << "timeout"
                                                << "太慢";
        QTest::newRow("a chunked body that never ends") << "endlessChunks" << 408 << "timeout"
                                                        << "太慢";
        QTest::newRow("a body that stops halfway") << "shortBody" << 408 << "timeout"
                                                   << "太慢";
        QTest::newRow("a number as the text") << "numberText" << 400 << "badRequest"
                                              << "text 应为文字";
        QTest::newRow("a list as the language") << "listLanguage" << 400 << "badRequest"
                                                << "from 应为文字";
        QTest::newRow("a number as the picture's name") << "numberName" << 400 << "badRequest"
                                                        << "name 应为文字";
        // The expected text begins with the bracket right after the quotation mark: the escape
        // before it is dropped from the echo, while the printable rest stays.
        QTest::newRow("terminal controls and overrides echoed")
            << "steeringLanguage" << 400 << "badRequest"
            << "未知的源语言“]0;TITLE";
        QTest::newRow("a very long value echoed") << "longEngine" << 400 << "badRequest"
                                                  << "未知的识别引擎“xxxx";
        QTest::newRow("controls in the picture's name") << "steeringName" << 400 << "badRequest"
                                                        << "无法读取图片：]0;TITLE";
        QTest::newRow("a picture of 60000 × 60000") << "hugePicture" << 400 << "badRequest"
                                                    << "图片太大：60000 × 60000";
        // 解开后 means "once unpacked": the refusal speaks of the size after unpacking, as the file
        // itself is small enough to be accepted.
        QTest::newRow("a small file that unpacks into 200 MB") << "bomb" << 400 << "badRequest"
                                                               << "解开后";
        QTest::newRow("a request line of garbage") << "garbage" << 400 << "badRequest"
                                                   << "不是有效的 HTTP";
        QTest::newRow("an address too long") << "longPath" << 414 << "badRequest"
                                             << "地址太长";
        // No branch below fills `bytes` for this form, so the client connects and sends no request
        // at all.
        QTest::newRow("nothing at all") << "silent" << 408 << "timeout"
                                        << "没有在";
    }
    void hostileRequests() {
        QFETCH(QString, form);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, cause);
        // Starts from a request that is in order and replaces only the given fields, so each form
        // is wrong in one point. With "text" set to 5 it becomes a number, while "from" and "to"
        // stay as they were.
        const auto translation = [](const QJsonObject& fields) {
            QJsonObject object{{QStringLiteral("text"), QStringLiteral("hello")},
                               {QStringLiteral("from"), QStringLiteral("en")},
                               {QStringLiteral("to"), QStringLiteral("zh")}};
            for (auto it = fields.begin(); it != fields.end(); ++it)
                object[it.key()] = it.value();
            return json(object);
        };
        const std::string post = "POST /translate HTTP/1.1";
        const std::string typed = "Content-Type: application/json\r\n";
        std::string bytes;
        size_t trickleFrom = std::string::npos;
        if (form == QLatin1String("negativeLength"))
            bytes = request(post, typed + "Content-Length: -5\r\n");
        else if (form == QLatin1String("endlessLength"))
            bytes = request(post, typed + "Content-Length: 99999999999999999999999\r\n");
        else if (form == QLatin1String("twoLengths"))
            bytes = request(post, typed + "Content-Length: 2\r\nContent-Length: 40\r\n", "{}");
        else if (form == QLatin1String("lengthAndChunks"))
            bytes =
                request(post, typed + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "{}");
        else if (form == QLatin1String("slowHeaders")) {
            // Sending slows down 20 bytes before the end, inside the last header, so the empty
            // line that would close the headers is held back.
            bytes = request(post, typed + "X-Padding: ");
            trickleFrom = bytes.size() - 20;
        } else if (form == QLatin1String("endlessChunks")) {
            // A chunk size is hexadecimal: 10000 announces 65536 bytes, and none of them is in
            // `bytes`.
            bytes = request(post, typed + "Transfer-Encoding: chunked\r\n", "10000\r\n");
            trickleFrom = bytes.size();
        } else if (form == QLatin1String("shortBody")) {
            // Announces 5000 bytes and holds only the first 9, so the API is left waiting for the
            // rest.
            bytes = request(post, typed + "Content-Length: 5000\r\n", "{\"text\": ");
            trickleFrom = bytes.size();
        } else if (form == QLatin1String("numberText"))
            bytes = posted("/translate", "application/json", translation({{"text", 5}}));
        else if (form == QLatin1String("listLanguage"))
            bytes = posted("/translate", "application/json",
                           translation({{"from", QJsonArray{QStringLiteral("en")}}}));
        else if (form == QLatin1String("steeringLanguage"))
            bytes = posted("/translate", "application/json",
                           translation({{"from", QStringLiteral("\x1b]0;TITLE\x07\u202eab")}}));
        else if (form == QLatin1String("longEngine"))
            bytes = posted("/ocr?engine=" + std::string(5000, 'x'), "image/png", "x");
        else if (form == QLatin1String("numberName"))
            bytes = posted("/ocr", "application/json",
                           json({{"image", QStringLiteral("aGVsbG8=")}, {"name", 5}}));
        else if (form == QLatin1String("steeringName"))
            bytes = posted("/ocr", "application/json",
                           json({{"image", QStringLiteral("aGVsbG8=")},
                                 {"name", QStringLiteral("\x1b]0;TITLE\x07\u202e.png")}}));
        else if (form == QLatin1String("hugePicture"))
            bytes = posted("/ocr", "image/png", blankPng(60000, 60000, 8, 1).toStdString());
        else if (form == QLatin1String("bomb"))
            bytes = posted("/ocr", "image/png", blankPng(5000, 5100, 16, 5100).toStdString());
        else if (form == QLatin1String("garbage"))
            bytes = std::string("\x01\x02 \x1b[2J garbage\r\n\r\n");
        else if (form == QLatin1String("longPath"))
            bytes = request("GET /" + std::string(20000, 'a') + " HTTP/1.1", std::string());
        const Raw answer = exchange(bytes, trickleFrom);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.json.value(QStringLiteral("code")).toString(), code);
        const QString error = answer.json.value(QStringLiteral("error")).toString();
        QVERIFY2(error.contains(cause), qPrintable(error));
        // Limits what is echoed: the engine's name of 5000 letters must come back shortened.
        QVERIFY2(error.size() < 400, qPrintable(error));
        // Looks at the whole body, not only at the error, so no other field can carry the controls
        // either.
        QVERIFY2(!hasSteering(QString::fromUtf8(answer.body)), answer.body.constData());
        // Answered before all was read, yet closed in order, not reset.
        QVERIFY(!answer.reset);
        // A refused request must not have started work, or must have ended it, since a busy gate
        // would turn away the next one.
        QVERIFY(!m_gate->busy());
    }

    // Clients that trickle take every thread for a while, not for ever: the
    // next client is answered once their time is up, and those beyond the
    // queue are told at once that it is full. Each gets its answer, though
    // it goes on sending.
    void slowClientsHoldNobody() {
        const std::string slow =
            request("POST /translate HTTP/1.1", "Content-Type: application/json\r\nX-Slow: ");
        std::vector<std::future<Raw>> tricklers;
        // More clients than the API can serve and queue at once. Each thread copies the request,
        // and the futures are all waited for below, so `this` outlives them.
        for (int i = 0; i < 30; ++i)
            tricklers.push_back(std::async(std::launch::async, [this, slow] {
                return httpCalls::exchange(m_api->port(), slow, slow.size() - 10);
            }));
        // Either answer is right here: 200 if a place was free, 503 if the queue was full. What
        // counts is that an answer comes while the others trickle.
        const Raw health = exchange(request("GET /health HTTP/1.1", std::string()));
        QVERIFY2(health.status == 200 || health.status == 503, health.body.constData());
        // Asked again and again until the slow clients have been cut off and a thread is free.
        QTRY_VERIFY_WITH_TIMEOUT(
            exchange(request("GET /health HTTP/1.1", std::string())).status == 200, 60000);
        int cut = 0;
        int refused = 0;
        int reset = 0;
        for (std::future<Raw>& each : tricklers) {
            const Raw raw = each.get();
            // Adds 1 for true. With 12 cut off for slowness and 18 turned away, the sum is 30; a
            // client without an answer would be missing from it.
            cut += raw.status == 408;
            refused += raw.status == 503;
            reset += raw.reset;
        }
        QCOMPARE(cut + refused, 30);
        // Each still sending when answered: closed in order all the same.
        QCOMPARE(reset, 0);
        // Shows that the queue really was full; otherwise the refusals would have gone untested.
        QVERIFY(refused > 0);
    }

    // A client that goes away while its translation runs takes it along:
    // the work is cancelled and the window is free again, long before the
    // service would have answered.
    void leavingClientCancels() {
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Hang);
        const int asked = m_fakes.requests(FakeServices::Service::Libre).size();
        const std::string body = json({{"text", QStringLiteral("hello")},
                                       {"from", QStringLiteral("en")},
                                       {"to", QStringLiteral("zh")},
                                       {"service", QStringLiteral("libretranslate")}});
        // A bare socket, since exchange() waits for an answer and this client has to leave without
        // one.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_api->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string bytes = posted("/translate", "application/json", body);
        // MSG_NOSIGNAL turns a connection closed by the other side into an error here; otherwise
        // SIGPIPE would end the whole test program.
        QCOMPARE(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        // Waits until the translation has reached the fake service, so that closing the socket
        // interrupts real work.
        QTRY_VERIFY_WITH_TIMEOUT(m_fakes.requests(FakeServices::Service::Libre).size() > asked,
                                 30000);
        // Without this, a gate that had never been taken would pass the check after the client
        // leaves.
        QVERIFY(m_gate->busy());
        ::close(socket);
        // The translation's own limit is 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_gate->busy(), 20000);
        // The request itself has to be gone too, not only its hold on the gate.
        QCOMPARE(m_api->requestsAtWork(), 0);
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
    }

    // A failed translation names the service that was asked, as the window
    // tells it, not Google's classic text.
    void failureNamesItsService() {
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::ServerError);
        const Raw answer = exchange(posted("/translate", "application/json",
                                           json({{"text", QStringLiteral("hello")},
                                                 {"from", QStringLiteral("en")},
                                                 {"to", QStringLiteral("zh")},
                                                 {"service", QStringLiteral("libretranslate")}})));
        // Set back before the checks, because a failing one leaves the function and the next user
        // of the fake would meet errors.
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
        // 502, not 400: the request was in order and the service behind the API failed.
        QCOMPARE(answer.status, 502);
        const QString error = answer.json.value(QStringLiteral("error")).toString();
        QVERIFY2(error.startsWith(QStringLiteral("LibreTranslate 翻译失败")), qPrintable(error));
        // 谷歌 is Google, which was not asked here and so must not be blamed.
        QVERIFY2(!error.contains(QStringLiteral("谷歌")), qPrintable(error));
    }
};

// setUp() is handed over so that modules and settings are ready before initTestCase() builds the
// API.
VELDRA_TEST_MAIN_WITH(HostileRequestsTest, setUp)
#include "tst_hostileRequests.moc"
