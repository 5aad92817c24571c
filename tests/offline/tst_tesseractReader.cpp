// The offline engine on pictures of screen text rendered here.
#include "engines/readerNotices.h"
#include "engines/tesseractReader.h"
#include "tests/support/choiceIds.h"
#include "tests/support/lineWords.h"
#include "tests/support/tessdataFolder.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <stdexcept>

using namespace testSupport;

static void noSetUp() {}

// Most tests here render known text, hand it to ocrOffline() as a file or as a picture in memory,
// and compare the words read with the text that was drawn. Tests that need a particular set of
// language data point the engine at a folder of their own first, and cleanup() takes that choice
// back. The files all go into one temporary folder that lives as long as the test object.
class TesseractReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The suffix of the name decides the file format. Rows of a test reuse the same name, so each
    // overwrites the picture of the row before. A failed save ends the whole run, because a
    // QVERIFY in here could neither return a path nor stop the calling test.
    QString save(const QImage& picture, const QString& name) {
        const QString path = m_dir.filePath(name);
        if (!picture.save(path))
            qFatal("cannot save %s", qPrintable(path));
        return path;
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when one fails or skips.
    // Without it, a data folder chosen by one test would still be in force for the next.
    void cleanup() { qunsetenv("TESSDATA_PREFIX"); }

    void readsRenderedLines_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QStringList>("lines");
        const QStringList english{QStringLiteral("The quick brown fox jumps over the lazy dog."),
                                  QStringLiteral("Settings saved to the configuration file.")};
        const QStringList chinese{QStringLiteral("今天天气很好，我们去公园散步。"),
                                  QStringLiteral("设置已保存到配置文件中")};
        // The expected text has spaces around the Latin words and none between the Chinese
        // characters, so dropping all spaces fails this as surely as keeping them all.
        const QStringList mixed{QStringLiteral("打开 Settings 菜单，选择 Language 选项"),
                                QStringLiteral("点击 OK 按钮保存设置")};
        // The same few sentences come back at sizes from 11 to 40 pixels and under different
        // languages, so a failing row points to the size or the language and not to the text.
        QTest::newRow("英文, small screen text") << "英文" << latinFont << 13 << english;
        QTest::newRow("英文 under 中英") << "中英" << latinFont << 16 << english;
        QTest::newRow("中文") << "中文" << chineseFont << 16 << chinese;
        QTest::newRow("中文 under 中英") << "中英" << chineseFont << 14 << chinese;
        QTest::newRow("mixed: English spaces kept, none between Chinese")
            << "中英" << chineseFont << 16 << mixed;
        QTest::newRow("中英, tiny text") << "中英" << chineseFont << 11 << chinese;
        QTest::newRow("中英, large text") << "中英" << chineseFont << 28 << mixed;
        QTest::newRow("英文, large text") << "英文" << latinFont << 40 << english;
    }
    void readsRenderedLines() {
        QFETCH(QString, language);
        QFETCH(QString, font);
        QFETCH(int, pixelSize);
        QFETCH(QStringList, lines);
        const QString path = save(textPicture(lines, font, pixelSize), QStringLiteral("lines.png"));
        // The lists are compared whole: one wrong character, a lost space or an extra line fails
        // the row.
        QCOMPARE(words(tesseractReader::ocrOffline(path, testSupport::languageNamed(language))),
                 lines);
    }

    // Debian's Traditional Chinese data gives half-width commas after Chinese
    // characters; the text has full-width ones.
    void readsTraditionalChinese() {
        if (!tessdataInstalled(QStringLiteral("chi_tra")))
            QSKIP("tesseract-ocr-chi-tra is not installed");
        // The folder is made with chi_tra alone, so the reading has to manage without English or
        // Simplified Chinese data. use() must come before the reading.
        const TessdataFolder data({QStringLiteral("chi_tra")});
        data.use();
        const QStringList lines{QStringLiteral("設定已儲存到設定檔中，請重新啟動程式"),
                                QStringLiteral("這個檔案無法開啟，請說明發生了什麼問題")};
        QCOMPARE(words(tesseractReader::ocrOffline(textPicture(lines, chineseFont, 16),
                                                   ids::Language::zhHant)),
                 lines);
    }

    // Columns the ink shows are read with the vertical model, right to left,
    // a vertical title beside rows before them. Without the model the page
    // is read as rows, and the notice names the package.
    void readsColumns_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("vertical");
        QTest::addColumn<QStringList>("lines");
        // None of the column texts in these three lists holds punctuation, so these rows test the
        // model and the order of columns, not the repair of marks that tst_verticalText.cpp
        // covers.
        const QStringList ja{QStringLiteral("ディレクトリが空です"),
                             QStringLiteral("画面から色を取得します")};
        const QStringList zh{QStringLiteral("设置已保存到配置文件中"),
                             QStringLiteral("今天天气很好我们去公园散步")};
        const QStringList zhHant{QStringLiteral("請重新啟動程式"),
                                 QStringLiteral("這個檔案無法開啟")};
        QTest::newRow("日语") << columnsPicture(ja, 20) << "日语"
                              << "jpn_vert" << ja;
        QTest::newRow("中文") << columnsPicture(zh, 20) << "中文"
                              << "chi_sim_vert" << zh;
        QTest::newRow("繁体中文") << columnsPicture(zhHant, 20) << "繁体中文"
                                  << "chi_tra_vert" << zhHant;
        const QImage title = columnsPicture({QStringLiteral("配置文件说明")}, 26);
        const QImage text = textPicture(chineseSample, chineseFont, 16);
        // As wide as both pictures together and as high as the taller one. The white fill below is
        // needed because the shorter picture leaves part of its side uncovered.
        QImage page(text.width() + title.width(), std::max(text.height(), title.height()),
                    QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, text);
        painter.drawImage(text.width(), 0, title);
        // Painting has to be finished before the page is handed to the data row.
        painter.end();
        // The title is drawn to the right of the rows but expected before them, so the result
        // shows the reading order and not just the words.
        QTest::newRow("a vertical title beside rows, 中英")
            << page << "中英"
            << "chi_sim_vert" << QStringList{QStringLiteral("配置文件说明")} + chineseSample;
    }
    void readsColumns() {
        QFETCH(QImage, picture);
        QFETCH(QString, language);
        QFETCH(QString, vertical);
        QFETCH(QStringList, lines);
        const QStringList rows{QStringLiteral("eng"), QStringLiteral("chi_sim"),
                               QStringLiteral("chi_tra"), QStringLiteral("jpn")};
        // The row languages are all required, whichever one the data row uses, because both
        // folders below are built from the full list.
        for (const QString& needed : rows + QStringList{vertical})
            if (!tessdataInstalled(needed))
                QSKIP("a language's Tesseract data is not installed");
        // Throws away a notice left by an earlier reading, which would otherwise turn up in the
        // comparison below.
        readerNotices::take();
        const TessdataFolder without(rows);
        without.use();
        const ids::Language as = testSupport::languageNamed(language);
        // The reading without the vertical model must come out different. If it matched, the
        // second half of the test would prove nothing about that model.
        QVERIFY(words(tesseractReader::ocrOffline(picture, as)) != lines);
        // The package name is made from the data name by turning underscores into hyphens:
        // chi_sim_vert gives tesseract-ocr-chi-sim-vert. The replacement works on a copy because
        // the data name is needed again for the second folder. Taking the notice here also clears
        // it for the last check.
        QCOMPARE(readerNotices::take(),
                 QStringLiteral(
                     "有竖排的%1，只按横排识别了：请安装 tesseract-ocr-%2（识别数据目录：%3）")
                     .arg(language == QStringLiteral("中英") ? QStringLiteral("中英") : language,
                          QString(vertical).replace(u'_', u'-'), without.path()));

        // The same picture and language are read again from a second folder within one test, so
        // the engine must notice that the folder has changed and not go on with what it found in
        // the first.
        const TessdataFolder with(rows + QStringList{vertical});
        with.use();
        QCOMPARE(words(tesseractReader::ocrOffline(picture, as)), lines);
        QCOMPARE(readerNotices::take(), QString());
    }

    void readsPictureInMemory() {
        const QStringList lines{QStringLiteral("点击 OK 按钮保存设置")};
        QCOMPARE(words(tesseractReader::ocrOffline(textPicture(lines, chineseFont, 13),
                                                   ids::Language::zhEn)),
                 lines);
        // A null picture is an error, unlike a blank one, which gives an empty list in
        // blankPictureGivesNoLines().
        QVERIFY_EXCEPTION_THROWN(tesseractReader::ocrOffline(QImage(), ids::Language::zhEn),
                                 std::runtime_error);
    }

    void blankLinesDroppedAndNoTrailingSpace() {
        // A gap of several empty lines between two paragraphs.
        const QStringList rows{QStringLiteral("First paragraph here"), QString(), QString(),
                               QStringLiteral("Second paragraph here")};
        const QString path = save(textPicture(rows, latinFont, 16), QStringLiteral("gap.png"));
        const QStringList got = words(tesseractReader::ocrOffline(path, ids::Language::en));
        // Four rows go in and two come out. The extra parentheses keep the macro from splitting
        // the braced list at its comma.
        QCOMPARE(got, (QStringList{rows[0], rows[3]}));
    }

    // A picture without text is valid input: the answer is an empty list, not an exception.
    void blankPictureGivesNoLines() {
        QImage white(300, 80, QImage::Format_RGB32);
        white.fill(Qt::white);
        const QString path = save(white, QStringLiteral("white.png"));
        QVERIFY(tesseractReader::ocrOffline(path, ids::Language::zhEn).isEmpty());
    }

    // A space goes when both its neighbours are Han characters or full-width punctuation, and
    // stays when either side is Latin. Hangul is not treated like Han, since Korean puts spaces
    // between words.
    void joinChinese_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("between Han") << "今天 天 气"
                                     << "今天天气";
        QTest::newRow("before full-width punctuation") << "很 好 ， 我 们 。"
                                                       << "很好，我们。";
        QTest::newRow("English keeps its spaces") << "bar line settings"
                                                  << "bar line settings";
        QTest::newRow("Han next to Latin keeps it") << "打开 Settings 菜单"
                                                    << "打开 Settings 菜单";
        QTest::newRow("Hangul keeps its spaces") << "안녕 하세요"
                                                 << "안녕 하세요";
    }
    void joinChinese() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(tesseractReader::joinChinese(in), out);
    }

    // The strings are compared exactly, so the order of joined names counts as well. These are
    // data names with underscores; the package names in the messages below have hyphens.
    void languageNames_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("tesseract");
        QTest::newRow("中英: English data first") << "中英"
                                                  << "eng+chi_sim";
        QTest::newRow("中文") << "中文"
                              << "chi_sim";
        QTest::newRow("繁体中文") << "繁体中文"
                                  << "chi_tra";
        QTest::newRow("英文") << "英文"
                              << "eng";
        QTest::newRow("葡萄牙语") << "葡萄牙语"
                                  << "por";
        QTest::newRow("法语") << "法语"
                              << "fra";
        QTest::newRow("德语") << "德语"
                              << "deu";
        QTest::newRow("意大利语") << "意大利语"
                                  << "ita";
        QTest::newRow("西班牙语") << "西班牙语"
                                  << "spa";
        QTest::newRow("俄语") << "俄语"
                              << "rus";
        QTest::newRow("日语") << "日语"
                              << "jpn";
        QTest::newRow("韩语: Korean text carries Latin words") << "韩语"
                                                               << "kor+eng";
    }
    void languageNames() {
        QFETCH(QString, flag);
        QFETCH(QString, tesseract);
        QCOMPARE(tesseractReader::tesseractLanguages(testSupport::languageNamed(flag)), tesseract);
    }

    void missingDataNamesThePackage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("message");
        // Every row installs eng, because the test reads English from the same folder once the
        // expected failure is over.
        QTest::newRow("日语 not installed") << "日语" << QStringList{"eng", "chi_sim"}
                                            << "缺少日语识别数据，请安装 tesseract-ocr-jpn";
        // Of the two data files this language needs, the message names just the absent one. In the
        // next row eng is present too, but is no substitute for chi_sim.
        QTest::newRow("中英 without the Chinese data")
            << "中英" << QStringList{"eng"} << "缺少中英识别数据，请安装 tesseract-ocr-chi-sim";
        QTest::newRow("中文 without the Chinese data")
            << "中文" << QStringList{"eng"} << "缺少中文识别数据，请安装 tesseract-ocr-chi-sim";
    }
    void missingDataNamesThePackage() {
        QFETCH(QString, language);
        QFETCH(QStringList, installed);
        QFETCH(QString, message);
        const TessdataFolder data(installed);
        data.use();
        // The folder's path is known only at run time, so the rows hold the fixed part of the
        // message and the rest is added here.
        message += QStringLiteral("（识别数据目录：%1）").arg(data.path());
        const QString path = save(textPicture({QStringLiteral("Hello")}, latinFont, 20),
                                  QStringLiteral("hello.png"));
        // Caught by hand because the text of the message is checked as well as the type. QFAIL
        // covers the case where nothing is thrown.
        try {
            tesseractReader::ocrOffline(path, testSupport::languageNamed(language));
            QFAIL("no exception");
        } catch (const tesseractReader::MissingData& e) {
            QCOMPARE(e.message(), message);
        }
        // What is installed still works.
        QCOMPARE(words(tesseractReader::ocrOffline(path, ids::Language::en)),
                 QStringList{QStringLiteral("Hello")});
    }

    // The data file exists but holds no model, so the message asks to install the package again,
    // where a missing file asks to install it.
    void unreadableDataIsReportedNotACrash() {
        QTemporaryDir data;
        QFile broken(data.filePath(QStringLiteral("jpn.traineddata")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a model");
        // Closing writes out the buffered bytes, so the engine finds the full broken content and
        // not an empty file.
        broken.close();
        // Set directly because this folder holds a made-up file instead of installed data.
        // cleanup() removes the variable afterwards.
        qputenv("TESSDATA_PREFIX", data.path().toLocal8Bit());
        const QString path = save(textPicture({QStringLiteral("Hello")}, latinFont, 20),
                                  QStringLiteral("hello.png"));
        try {
            tesseractReader::ocrOffline(path, ids::Language::ja);
            QFAIL("no exception");
        } catch (const tesseractReader::MissingData& e) {
            // Only the beginning is compared; what follows it in the message is left open.
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("日语识别数据无法加载，请重新安装 tesseract-ocr-jpn")),
                     qPrintable(e.message()));
        }
    }

    // Two kinds of failure are kept apart: a language without data is a wrong argument, while a
    // file that cannot be read as a picture, or is not there, is a runtime error.
    void badInputs() {
        const QString path = save(textPicture({QStringLiteral("Hello")}, latinFont, 20),
                                  QStringLiteral("hello.png"));
        // A translation language Tesseract has no data for.
        QVERIFY_EXCEPTION_THROWN(tesseractReader::ocrOffline(path, ids::Language::vi),
                                 std::invalid_argument);
        // The name ends in .png but the content is plain text, so a check of the suffix alone
        // would let it through.
        QFile text(m_dir.filePath(QStringLiteral("notAPicture.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain text");
        text.close();
        QVERIFY_EXCEPTION_THROWN(tesseractReader::ocrOffline(text.fileName(), ids::Language::en),
                                 std::runtime_error);
        QVERIFY_EXCEPTION_THROWN(tesseractReader::ocrOffline(
                                     m_dir.filePath(QStringLiteral("gone.png")), ids::Language::en),
                                 std::runtime_error);
    }

    // The background load and a recognition share one model: the recognition
    // waits for the load instead of racing it.
    void recognitionWaitsForBackgroundLoad() {
        const QStringList lines{QStringLiteral("设置已保存到配置文件中")};
        const QString path =
            save(textPicture(lines, chineseFont, 16), QStringLiteral("preload.png"));
        // Nothing waits between this call and the reading. Whether the load is finished, running
        // or not yet begun at that moment depends on timing, and the lines must be the same in
        // each case.
        tesseractReader::preloadInBackground(ids::Language::zh);
        QCOMPARE(words(tesseractReader::ocrOffline(path, ids::Language::zh)), lines);
        QVERIFY(tesseractReader::isLoaded(ids::Language::zh));
        // Loaded is a matter of the exact language: zh and zhEn share the chi_sim data, yet
        // loading one does not count as loading the other. In a full run earlier tests have read
        // with zhEn, so that state must also be gone by now.
        QVERIFY(!tesseractReader::isLoaded(ids::Language::zhEn));
        // Lets work still in the global pool finish before the test returns.
        QThreadPool::globalInstance()->waitForDone();
    }
};

VELDRA_TEST_MAIN_WITH(TesseractReaderTest, noSetUp)
#include "tst_tesseractReader.moc"
