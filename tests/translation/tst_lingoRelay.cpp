// Translation through the web endpoint: requests, answers, long texts and
// every failure, against a fake HTTPS service.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "translation/chain.h"
#include "translation/lingoRelay.h"
#include "translation/textPieces.h"
#include "ui/failureBoxes.h"

#include <memory>

using testSupport::FakeTranslator;

// Sends texts through googleTranEn2Cn, translate and splitText and compares the outcome with what
// a FakeTranslator recorded. init builds a new fake and a new message box watcher for each test,
// and cleanup takes them down in reverse, so requests and boxes are counted from zero. The fake
// answers with the text in capitals, which lets a test work out the expected translation itself.
// googleTranEn2Cn reports a failure by a fixed text and a box, while translate gives an Outcome
// and shows nothing. The metatype lets the fake's modes be a column of a test table.
Q_DECLARE_METATYPE(FakeTranslator::Mode)

namespace {

// What the gtx form takes per request.
constexpr int pieceLimit = 5000;

void setUp() {
    http::setUp();
    presets::setUp();
}

// Puts each separator back behind its piece. The line ends and blanks at which a text was cut are
// not in the piece texts, so only both together can show that splitting lost nothing.
QString joined(const QList<translation::Piece>& pieces) {
    QString text;
    for (const auto& p : pieces)
        text += p.text + p.separator;
    return text;
}

} // namespace

class LingoRelayTest : public QObject {
    Q_OBJECT

    FailureBoxes m_report;

    std::unique_ptr<FakeTranslator> m_fake;
    std::unique_ptr<testSupport::MessageBoxWatcher> m_boxes;

    // Checks the three parts of a failure: the returned text, a single box, and the cause in it. A
    // failed check returns from this helper only; the calling test is marked as failed but goes on
    // with its next line.
    void verifyFailureShown(const QString& result) {
        QCOMPARE(result, QStringLiteral("谷歌翻译失败，请检查网络连接"));
        QCOMPARE(m_boxes->boxes().size(), 1);
        // The size check above has returned already if there is no box, so first() has an element
        // here.
        const auto box = m_boxes->boxes().first();
        QCOMPARE(box.title, QStringLiteral("警告"));
        // The fixed text first, the cause under it.
        QVERIFY2(box.text.startsWith(QStringLiteral("谷歌翻译失败，请检查网络连接\n原因：")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!box.hasOwner);
    }

    // Expects the text in the form body and not in the URL, where a long piece would not fit well.
    // source and target are the service's codes, such as zh-cn, not the names the caller used.
    void verifyRequest(const FakeTranslator::Request& r, const QString& source,
                       const QString& target, const QString& text) {
        QCOMPARE(r.client, QStringLiteral("gtx"));
        QCOMPARE(r.dt, QStringLiteral("t"));
        QCOMPARE(r.source, source);
        QCOMPARE(r.target, target);
        QVERIFY(r.hasText);
        QVERIFY(!r.textInUrl);
        QCOMPARE(r.contentType, QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(r.text, text);
    }

private slots:
    void init() {
        // This state is reached through a free function and outlives the fixture's members, so it
        // has to be cleared by hand before each test.
        translation::skipWindow().clear();
        m_fake = std::make_unique<FakeTranslator>();
        m_fake->use();
        m_boxes = std::make_unique<testSupport::MessageBoxWatcher>();
    }
    void cleanup() {
        m_boxes.reset();
        // nothingListening has dropped the fake before it gets here; reset() on an empty
        // unique_ptr does nothing.
        m_fake.reset();
        // Undoes the short limits of the hung service row. It stands here because cleanup also
        // runs after a check has failed and left the test early.
        http::setTimeLimits({});
    }

    void tranSetupLabelsInOrder() {
        QCOMPARE(lingoRelay::tranSetup,
                 QStringList({QStringLiteral("英文→中文"), QStringLiteral("中文→英文"),
                              QStringLiteral("中文→日语"), QStringLiteral("日语→中文"),
                              QStringLiteral("中文→韩语"), QStringLiteral("韩语→中文")}));
        // The arrow is compared by its code point, since directionFromLabel depends on this very
        // character and another arrow could look the same in the literals above.
        QCOMPARE(lingoRelay::tranSetup.first().at(2), QChar(0x2192));
    }

    void directionCodes_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("英文→中文") << 0 << "en"
                                   << "zh-cn";
        QTest::newRow("中文→英文") << 1 << "zh-cn"
                                   << "en";
        QTest::newRow("中文→日语") << 2 << "zh-cn"
                                   << "ja";
        QTest::newRow("日语→中文") << 3 << "ja"
                                   << "zh-cn";
        QTest::newRow("中文→韩语") << 4 << "zh-cn"
                                   << "ko";
        QTest::newRow("韩语→中文") << 5 << "ko"
                                   << "zh-cn";
    }
    // position counts in offeredDirections and in tranSetup, so the two lists have to keep the
    // same order. Label and id must each lead back to the same direction. The service code is
    // looked up by translationLabel, because the table is keyed by names like 英语 while the labels
    // say 英文.
    void directionCodes() {
        QFETCH(int, position);
        QFETCH(QString, source);
        QFETCH(QString, target);
        const ids::Direction d = lingoRelay::offeredDirections().at(position);
        QCOMPARE(ids::labelOf(d), lingoRelay::tranSetup.at(position));
        QVERIFY(ids::directionFromLabel(lingoRelay::tranSetup.at(position)) == d);
        QCOMPARE(tongueTable::language[ids::translationLabel(d.source)], source);
        QCOMPARE(tongueTable::language[ids::translationLabel(d.target)], target);
        QVERIFY(ids::directionFromId(ids::idOf(d)) == d);
    }

    void labelWithoutArrowNamesNoLanguage() {
        // A label is a direction only with exactly one arrow: a hyphen gives no second side, and
        // two arrows give a third.
        QVERIFY(!ids::directionFromLabel(QStringLiteral("英文-中文")));
        QVERIFY(!ids::directionFromLabel(QStringLiteral("英文→中文→日语")));
        // 中英 is read, never translated.
        QVERIFY(!ids::directionFromLabel(QStringLiteral("中英→日语")));
        // One unknown half is enough to refuse the whole id, although en is a known language.
        QVERIFY(!ids::directionFromId(QStringLiteral("en>xx")));
    }

    void translates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("sourceCode");
        QTest::addColumn<QString>("targetCode");
        QTest::addColumn<QString>("expected");
        // The characters &, +, % and = have a meaning of their own in a form body, so this text
        // arrives unchanged only if it was percent-encoded.
        QTest::newRow("segments joined, null skipped")
            << "Hello, world.\nHow are you? 100% & more+less=?"
            << "英语"
            << "中文"
            << "en"
            << "zh-cn"
            << "HELLO, WORLD.\nHOW ARE YOU? 100% & MORE+LESS=?";
        // Equal languages are no shortcut: the text is still sent, with the same code on both
        // sides.
        QTest::newRow("same language both sides") << "bonjour"
                                                  << "法语"
                                                  << "法语"
                                                  << "fr"
                                                  << "fr"
                                                  << "BONJOUR";
        // Empty text is no failure either: the result is empty, no box is shown and the fake gets
        // no request.
        QTest::newRow("empty text: nothing to send") << ""
                                                     << "中文"
                                                     << "英语"
                                                     << "zh-cn"
                                                     << "en"
                                                     << "";
        // Capitals can change the length: the ß becomes SS, so 6 letters come back as 7. The emoji
        // is a surrogate pair and has to survive the way there and back.
        QTest::newRow("non-Latin text and codes") << "你好 😀 straße"
                                                  << "中文"
                                                  << "日语"
                                                  << "zh-cn"
                                                  << "ja"
                                                  << "你好 😀 STRASSE";
    }
    void translates() {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, sourceCode);
        QFETCH(QString, targetCode);
        QFETCH(QString, expected);
        QCOMPARE(lingoRelay::googleTranEn2Cn(text, source, target, m_report), expected);
        QVERIFY(m_boxes->boxes().isEmpty());
        const auto requests = m_fake->requests();
        // Exactly one request also shows that a short text with a line break, as in the first row,
        // is not sent line by line.
        QCOMPARE(requests.size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            verifyRequest(requests.first(), sourceCode, targetCode, text);
    }

    // Builds one text of three kinds, each needing another way to cut: short lines up to 12000
    // characters, one line of words up to 20000, then a line without blanks up to 33000. The
    // translation must come back complete and in order.
    void longTextSplitAndJoinedInOrder() {
        QString text;
        for (int i = 0; text.size() < 12000; ++i)
            text += QStringLiteral("line %1 of the long text, with some words.\n").arg(i);
        text += QStringLiteral("\n\n");
        for (int i = 0; text.size() < 20000; ++i) // one long line with blanks
            text += QStringLiteral("word%1 ").arg(i);
        text += QStringLiteral("end\r\n");
        // QString counts UTF-16 units, so this adds 4 a round: one for each Chinese character and
        // two for the emoji.
        const QString cjk = QStringLiteral("汉字😀");
        while (text.size() < 33000) // one long line with no blank at all
            text += cjk;
        const auto result = lingoRelay::googleTranEn2Cn(text, QStringLiteral("英语"),
                                                        QStringLiteral("中文"), m_report);
        QVERIFY(m_boxes->boxes().isEmpty());
        // Each line ends a sentence or is far shorter than the next: a
        // paragraph each, and back a line each.
        QCOMPARE(result, text.toUpper().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        const auto requests = m_fake->requests();
        // At least 33000 characters at 5000 a request make 6.6, so 7 is the least possible.
        // Cutting early at a line end or a blank may add more.
        QVERIFY(requests.size() >= 7);
        for (const auto& r : requests) {
            QVERIFY2(r.text.size() <= pieceLimit, qPrintable(QString::number(r.text.size())));
            // The blank lines between the parts must not become a request of their own.
            QVERIFY(!r.text.trimmed().isEmpty());
            // A cut through the middle of an emoji would leave half a surrogate pair, which turns
            // into the replacement character when encoded as UTF-8.
            QVERIFY(!r.text.contains(QChar(QChar::ReplacementCharacter)));
            QCOMPARE(r.source, QStringLiteral("en"));
            QCOMPARE(r.target, QStringLiteral("zh-cn"));
        }
        // These two hold the order of the requests at both ends; the comparison of the whole
        // result covers what lies between.
        QVERIFY(requests.first().text.startsWith(QStringLiteral("line 0 ")));
        QVERIFY(text.endsWith(requests.last().text));
    }

    void splitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("pieces");
        // The limit is inclusive: the text has 6 characters with its line ends and stays one
        // piece.
        QTest::newRow("within the limit stays whole") << "ab\ncd\n" << 6 << QStringList{"ab\ncd\n"};
        // Empty text gives one empty piece, not an empty list.
        QTest::newRow("empty") << "" << 4 << QStringList{""};
        // The first two lines take 3 + 1 + 3 = 7 and fill the limit. The line end after bbb is in
        // neither piece, as it becomes the separator.
        QTest::newRow("lines grouped")
            << "aaa\nbbb\nccc\nddd" << 7 << QStringList{"aaa\nbbb", "ccc\nddd"};
        // A CRLF counts as two characters: 3 + 2 + 3 = 8 just fits. It is not cut in half and
        // comes back as it was.
        QTest::newRow("CRLF kept as separator")
            << "aaa\r\nbbb\r\nccc" << 8 << QStringList{"aaa\r\nbbb", "ccc"};
        // Six characters would reach into bbbb, so the cut moves back to the blank, which becomes
        // the separator.
        QTest::newRow("long line cut at blanks")
            << "aaaa bbbb cccc" << 6 << QStringList{"aaaa", "bbbb", "cccc"};
        QTest::newRow("long line without blanks")
            << "abcdefghij" << 4 << QStringList{"abcd", "efgh", "ij"};
        // A cut after 4 units would split the emoji, whose first half is the fourth. The piece
        // ends after abc instead, and the next holds 2 + 2 units.
        QTest::newRow("surrogate pair kept whole")
            << QStringLiteral("abc😀def") << 4 << QStringList{"abc", QStringLiteral("😀de"), "f"};
        // The fourth unit is the e and its accent is the fifth, so the e moves to the next piece
        // together with the mark.
        QTest::newRow("combining mark kept with its letter")
            << QStringLiteral("abce\u0301fgh") << 4
            << QStringList{"abc", QStringLiteral("e\u0301fg"), "h"};
        // The rest of the long line stays alone, since fgh with the next line would take 3 + 1 + 2
        // = 6. The two short lines take 5 and fit together.
        QTest::newRow("long line then short lines")
            << "abcdefgh\nij\nkl" << 5 << QStringList{"abcde", "fgh", "ij\nkl"};
        // Of the three line ends the first fills up piece one, the second is the separator and the
        // third opens piece two: 5 + 1 + 5 characters.
        QTest::newRow("blank lines between")
            << "aaaa\n\n\nbbbb" << 5 << QStringList{"aaaa\n", "\nbbbb"};
    }
    void splitting() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, pieces);
        const auto split = translation::splitText(text, limit);
        QStringList texts;
        for (const auto& p : split) {
            QVERIFY(p.text.size() <= limit);
            texts << p.text;
        }
        QCOMPARE(texts, pieces);
        // Comparing the texts alone would not notice a lost or changed separator.
        QCOMPARE(joined(split), text);
    }

    // googleTranEn2Cn takes the exact names of the language table. 英文 is the spelling of the
    // direction labels and not one of those names, and a trailing blank is not trimmed away.
    // Either side being unknown ends the call before a request goes out.
    void unknownNameFailsWithoutRequest_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("英文 as source") << "英文"
                                        << "中文";
        QTest::newRow("英文 as target") << "中文"
                                        << "英文";
        QTest::newRow("trailing blank") << "英语 "
                                        << "中文";
    }
    void unknownNameFailsWithoutRequest() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        verifyFailureShown(
            lingoRelay::googleTranEn2Cn(QStringLiteral("Hello"), source, target, m_report));
        QVERIFY(m_fake->requests().isEmpty());
    }

    void serviceFailures_data() {
        QTest::addColumn<FakeTranslator::Mode>("mode");
        QTest::newRow("429 rate limited") << FakeTranslator::Mode::RateLimited;
        QTest::newRow("500") << FakeTranslator::Mode::ServerError;
        QTest::newRow("broken body") << FakeTranslator::Mode::BrokenBody;
        // A status of 200 is not enough for success; the body has to be readable as an answer too.
        QTest::newRow("HTML page with 200") << FakeTranslator::Mode::HtmlPage;
        QTest::newRow("answer of another shape") << FakeTranslator::Mode::WrongShape;
        QTest::newRow("hung service") << FakeTranslator::Mode::Hang;
    }
    void serviceFailures() {
        QFETCH(FakeTranslator::Mode, mode);
        m_fake->setMode(mode);
        // Shorter limits only here, still long enough for the TLS handshake
        // on a busy machine under the sanitizers.
        if (mode == FakeTranslator::Mode::Hang)
            http::setTimeLimits({4000, 6000});
        verifyFailureShown(lingoRelay::googleTranEn2Cn(
            QStringLiteral("Hello"), QStringLiteral("英语"), QStringLiteral("中文"), m_report));
        // A single request means that none of these failures leads to a second try.
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void nothingListening() {
        // The address has to be read while the fake still exists; the next line destroys it.
        const QString host = m_fake->host();
        m_fake.reset(); // the port is closed now
        FakeTranslator::useHost(host);
        verifyFailureShown(lingoRelay::googleTranEn2Cn(
            QStringLiteral("Hello"), QStringLiteral("英语"), QStringLiteral("中文"), m_report));
    }

    // Both values would mean something else inside a URL: a ? starts the query, and what stands
    // before an @ is a user name, not a host. They must end in the usual failure.
    void hostWithPathOrUserRefused_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("path") << "127.0.0.1:1/x?";
        QTest::newRow("user info") << "evil@127.0.0.1";
    }
    void hostWithPathOrUserRefused() {
        QFETCH(QString, host);
        FakeTranslator::useHost(host);
        verifyFailureShown(lingoRelay::googleTranEn2Cn(
            QStringLiteral("Hello"), QStringLiteral("英语"), QStringLiteral("中文"), m_report));
    }

    void untrustedCertificateFails() {
        qputenv("VELDRA_CA_BUNDLE", QByteArray());
        // The variable changes after the program's set-up has run, so the set-up is repeated for
        // it to count.
        presets::setUp();
        verifyFailureShown(lingoRelay::googleTranEn2Cn(
            QStringLiteral("Hello"), QStringLiteral("英语"), QStringLiteral("中文"), m_report));
    }

    // One deadline for the whole translation, however many pieces: a slow
    // service ends it part-way instead of taking a request's limit per piece.
    void deadlineCoversEveryPiece() {
        m_fake->setMode(FakeTranslator::Mode::Slow); // a second per answer
        // 29990 letters without a blank make 6 pieces, five of 5000 and one of 4990. At a second
        // per answer they need about 6 seconds, well over the 2.5 allowed below.
        const QString text = QString(6 * pieceLimit - 10, QLatin1Char('a'));
        core::Operation operation;
        operation.limitTo(std::chrono::milliseconds(2500), QStringLiteral("测试的 2.5 秒"));
        // Declared after the operation, so it is destroyed first and never refers to an operation
        // that is gone.
        const core::OperationScope scope(&operation);

        const lingoRelay::Outcome outcome =
            lingoRelay::translate(text, ids::Language::en, ids::Language::zh);

        QVERIFY(!outcome.ok);
        // The cause carries the wording given to limitTo, which tells this deadline from the time
        // limit of a single request.
        QVERIFY2(outcome.cause.contains(QStringLiteral("测试的 2.5 秒")),
                 qPrintable(outcome.cause));
        QVERIFY2(m_fake->requests().size() < 6, "every piece was sent after the deadline");
        QVERIFY(m_boxes->boxes().isEmpty());
    }

    void cancelledOperationSendsNothingMore() {
        core::Operation operation;
        // Cancelled before translate is even called, so the operation must be looked at before the
        // first request and not only between pieces. The outcome says cancelled.
        operation.cancel();
        const core::OperationScope scope(&operation);
        const lingoRelay::Outcome outcome =
            lingoRelay::translate(QStringLiteral("hello"), ids::Language::en, ids::Language::zh);
        QVERIFY(outcome.cancelled);
        QVERIFY(m_fake->requests().isEmpty());
    }
};

VELDRA_TEST_MAIN_WITH(LingoRelayTest, setUp)
#include "tst_lingoRelay.moc"
