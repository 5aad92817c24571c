// The spaces PP-OCR sets around narrow marks in code: taken out of lines of
// code, where code has none; the spaces code has, indentation and every
// other line kept.
#include "engines/codeSpacing.h"
#include "tests/support/testMain.h"

// Feeds single lines, as PP-OCR reads them, to codeSpacing::mended() and compares the whole
// result. The flag passed with each line says whether it is code, and both lines to be mended and
// lines that must come back unchanged are covered.
class CodeSpacingTest : public QObject {
    Q_OBJECT

private slots:
    void mended_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("mended");
        QTest::newRow("before a semicolon and a bracket")
            << "typedef enum nss_status nss_setgrent (int ) ;" << true
            << "typedef enum nss_status nss_setgrent (int);";
        QTest::newRow("after an opening bracket, before a comma")
            << "    call( a , b[ i ]);" << true << "    call(a, b[i]);";
        // The space inside "* /" goes, as it would break the comment's close, but the one before
        // the mark stays.
        QTest::newRow("a comment's close")
            << "/* Set N bytes of S to 0. * /" << true << "/* Set N bytes of S to 0. */";
        QTest::newRow("a comment's start") << "x = 1; / * one */" << true << "x = 1; /* one */";
        QTest::newRow("spaces code has stay")
            << "extern wint_t towctrans_l (wint_t __wc, wctrans_t __desc);" << true
            << "extern wint_t towctrans_l (wint_t __wc, wctrans_t __desc);";
        QTest::newRow("indentation and a cast stay")
            << "        ? (double *) 0 : x;" << true << "        ? (double *) 0 : x;";
        // With the flag off even the spaces beside brackets and before the full stop are kept.
        QTest::newRow("prose is no code")
            << "It can take one of these values ( see below ) ." << false
            << "It can take one of these values ( see below ) .";
    }
    // QTEST compares with the data column named "mended", so that one needs no QFETCH.
    void mended() {
        QFETCH(QString, read);
        QFETCH(bool, code);
        QTEST(codeSpacing::mended(read, code), "mended");
    }
};

VELDRA_TEST_MAIN_WITH(CodeSpacingTest, [] {})
#include "tst_codeSpacing.moc"
