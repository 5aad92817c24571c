// Very long words in text areas: a run with nowhere to break switches the
// area to breaking anywhere before Qt lays it out (wrapping such a run at
// word boundaries takes time quadratic in its length), and back to whole
// words once the run is gone, whichever way the text changed.
#include "core/unbrokenRuns.h"
#include "tests/support/testMain.h"
#include "ui/longLines.h"

#include <QPlainTextEdit>

class LongLinesTest : public QObject {
    Q_OBJECT

private slots:
    void measuresTheLongestRun_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longest");
        QTest::addColumn<bool>("isLong");
        const QString word(unbrokenRuns::limit, QLatin1Char('x'));
        QTest::newRow("empty") << QString() << 0 << false;
        QTest::newRow("words") << QStringLiteral("two words") << 5 << false;
        // Every Chinese character is a place to break.
        QTest::newRow("Chinese") << QString(5000, QChar(0x4E2D)) << 1 << false;
        QTest::newRow("a long run after words")
            << QStringLiteral("some words ") + word << unbrokenRuns::limit << true;
        QTest::newRow("a run just short")
            << QStringLiteral("a ") + word.left(unbrokenRuns::limit - 2) + QStringLiteral(" b")
            << unbrokenRuns::limit - 1 << false; // the space after it counts with it
        QTest::newRow("many lines of short words")
            << QStringLiteral("Settings are saved.\n").repeated(5000) << 9 << false;
    }
    void measuresTheLongestRun() {
        QFETCH(QString, text);
        QFETCH(int, longest);
        QFETCH(bool, isLong);
        QCOMPARE(unbrokenRuns::longest(text), longest);
        QCOMPARE(unbrokenRuns::hasLong(text), isLong);
        QCOMPARE(longLines::wrapFor(text),
                 isLong ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void areaFollowsWhatItHolds() {
        QPlainTextEdit area;
        longLines::keepWrapped(&area);
        area.resize(400, 300);
        area.show();
        const auto anywhere = [&] { return area.wordWrapMode() == QTextOption::WrapAnywhere; };
        const QString word = QString(100000, QLatin1Char('a'));

        area.insertPlainText(QStringLiteral("short words\n"));
        QVERIFY(!anywhere());
        area.insertPlainText(word); // as a paste does
        QVERIFY(anywhere());
        area.undo(); // the run is gone
        QVERIFY(!anywhere());
        area.redo();
        QVERIFY(anywhere());
        // A character deleted elsewhere leaves the run.
        area.moveCursor(QTextCursor::Start);
        area.textCursor().deleteChar();
        QVERIFY(anywhere());

        // The program's own text, replaced whole.
        longLines::setText(&area, QStringLiteral("一行中文"));
        QVERIFY(!anywhere());
        longLines::setText(&area, word);
        QVERIFY(anywhere());
        QCOMPARE(area.toPlainText(), word);
        area.selectAll();
        area.insertPlainText(QStringLiteral("typed over"));
        QVERIFY(!anywhere());
    }
};

VELDRA_TEST_MAIN_WITH(LongLinesTest, [] {})
#include "tst_longLines.moc"
