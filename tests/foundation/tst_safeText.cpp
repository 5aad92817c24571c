// Outside text made fit to show, and secrets kept out of messages.
#include "core/safeText.h"
#include "core/secretMask.h"
#include "tests/support/testMain.h"

// Runs fixed strings through safeText and secretMask and compares the results exactly. The two
// table-driven tests run once per row of the function with the _data suffix, and fetch each column
// by the name given there, so both names have to change together. The remembered secrets outlive a
// single call, so the masking test empties them at both ends and leaves nothing for other rows.
class SafeTextTest : public QObject {
    Q_OBJECT

private slots:
    void shown_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a title, a screen clear and a colour")
            << QStringLiteral("a\x1b]0;TITLE\x07\x1b[2J\x1b[31mb")
            << QStringLiteral("a]0;TITLE[2J[31mb");
        // U+009B opens a control sequence in one character. Only that character goes, so its "31m"
        // stays as plain text.
        QTest::newRow("C1 controls")
            << QStringLiteral("a\u009b31m\u0085b") << QStringLiteral("a31mb");
        QTest::newRow("bidi overrides and isolates")
            << QStringLiteral("abc\u202edef\u2066g\u2069") << QStringLiteral("abcdefg");
        // The length is needed: 5 + 1 + 6 = 12 characters, where a plain C string would end at the
        // NUL. The NUL itself becomes a space.
        QTest::newRow("a NUL cuts nothing")
            << QString::fromUtf8("first\0second", 12) << QStringLiteral("first second");
        QTest::newRow("line breaks and tabs stay")
            << QStringLiteral("a\tb\r\nc\rd\ne") << QStringLiteral("a\tb\nc\nd\ne");
        QTest::newRow("Chinese and emoji untouched")
            << QStringLiteral("中文 😀 ü") << QStringLiteral("中文 😀 ü");
    }
    void shown() {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(safeText::shown(given), shown);
    }

    void messageIsOneCutLine() {
        QCOMPARE(safeText::message(QStringLiteral("a\n b\t\x1b c")), QStringLiteral("a b c"));
        // The limit counts the kept text only; the ellipsis comes on top, giving 201 characters.
        const QString cut = safeText::message(QString(300, u'x'), 200);
        QCOMPARE(cut, QString(200, u'x') + QStringLiteral("…"));
    }

    void secretsMasked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("as it is") << QStringLiteral("key=abcdefgh1234:fx&x=1")
                                  << QStringLiteral("key=***********4:fx&x=1");
        // The escaped form matches the remembered plain one, and comes out with its colon decoded.
        QTest::newRow("percent-encoded, as a form carries it")
            << QStringLiteral("auth_key=abcdefgh1234%3Afx")
            << QStringLiteral("auth_key=***********4:fx");
        QTest::newRow("lower-case escapes")
            << QStringLiteral("k=abcdefgh1234%3afx") << QStringLiteral("k=***********4:fx");
        QTest::newRow("a short value is not a secret worth masking")
            << QStringLiteral("abc and abcdefgh1234:fx")
            << QStringLiteral("abc and ***********4:fx");
    }
    void secretsMasked() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        secretMask::forgetAll();
        secretMask::remember(QStringLiteral("abcdefgh1234:fx"));
        // Too short to be masked: "abc" has to stay readable in the last row.
        secretMask::remember(QStringLiteral("abc"));
        QCOMPARE(secretMask::apply(text), masked);
        secretMask::forgetAll();
        QCOMPARE(secretMask::apply(text), text);
    }
};

VELDRA_TEST_MAIN_NOAPP(SafeTextTest)
#include "tst_safeText.moc"
