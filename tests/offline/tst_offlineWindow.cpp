// The main window with the offline engine: chosen on a first start without
// online keys, its model loaded after the window is shown, the answer in the
// text area and on the clipboard, and the status bar saying what happened.
#include "app/moduleSetUp.h"
#include "engines/offlineEngine.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/choiceIds.h"
#include "tests/support/codePicture.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/tessdataFolder.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>

#include <memory>

using namespace testSupport;

namespace {

// firstStartWithoutCredentials() removes these from the environment, and no later test here sets
// them again; storedChoiceWins() also expects that no online credentials are left.
const char* const credentials[] = {"VELDRA_BAIDU_APP_ID", "VELDRA_BAIDU_API_KEY",
                                   "VELDRA_BAIDU_SECRET_KEY", "VELDRA_TENCENT_APP_ID",
                                   "VELDRA_TENCENT_APP_KEY"};

// Finds a widget of the window by object name, so renaming a widget such as "engine" or
// "recognize" means changing the tests too. T has to be the widget's own class.
template <typename T>
T* child(App& app, const char* name) {
    return testSupport::widget<T>(&app, name);
}

// Runs one whole recognition: the picture goes in through the clipboard, the click starts the
// reading, and the call comes back once the window is idle. Callers can then check text, clipboard
// and status bar without waiting themselves.
void recognise(App& app, const QImage& picture) {
    // The dialog answers "region chosen" and leaves our picture on the clipboard.
    qputenv("VELDRA_FAKE_CAPTURE_ANSWER", "1");
    // Replaces whatever the clipboard held, so text found there afterwards was put there by this
    // run and not by an earlier one.
    QGuiApplication::clipboard()->setImage(picture);
    child<QPushButton>(app, "recognize")->click();
    // A failed QVERIFY leaves only this helper: the test is marked as failed, but its caller goes
    // on to its next line.
    QVERIFY(testSupport::windowIdle(&app));
}

} // namespace

// The tests share one process, and with it the environment, the stored settings, the clipboard and
// the models already loaded. So each test prepares its environment first, calls setUpModules() and
// only then creates the App, and many put a choice back at the end. Qt Test runs the slots in the
// order they are declared, which the first test depends on.
class OfflineWindowTest : public QObject {
    Q_OBJECT

    const QStringList m_lines{QStringLiteral("打开Settings菜单，选择Language选项"),
                              QStringLiteral("点击OK按钮保存设置")};

private slots:
    // Qt Test calls this after each test function and each data row, also after one that failed or
    // returned early, so a data folder set for one test does not reach the next.
    void cleanup() { qunsetenv("TESSDATA_PREFIX"); }

    // First, while no model has been loaded in this process.
    void withCredentialsNothingIsLoaded() {
        // The fake service is in place before setUpModules() and the window, because the engine
        // selected at start depends on the credentials found.
        FakeBaidu baidu;
        // The two lines answered here are the "共 2 行" that the status bar has to report below.
        baidu.answerLines({QStringLiteral("第一行"), QStringLiteral("第二行")});
        baidu.useInDeployment();
        setUpModules();
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(child<QComboBox>(app, "engine")->currentText(), presets::ocrName::baiduOcr);
        // QTRY_VERIFY would be no help here: "not loaded" holds from the start and would pass at
        // once. A fixed wait gives an unwanted load the time to show itself.
        QTest::qWait(300); // nothing to wait for: the model must not load for Baidu
        QVERIFY(!offlineEngine::isLoaded(ids::Language::zhEn));

        recognise(app, textPicture(m_lines, chineseFont, 16));
        // The pattern is anchored at both ends, so an extra notice would fail it. Only the time
        // varies, with two decimals, as in 0.42. The host is escaped because its dots would
        // otherwise match any character.
        const QString status = app.statusBar()->currentMessage();
        QVERIFY2(QRegularExpression(QStringLiteral("^百度OCR 识别完成，共 2 行，用时 \\d+\\.\\d\\d "
                                                   "秒，图片已发送到 %1$")
                                        .arg(QRegularExpression::escape(baidu.host())))
                     .match(status)
                     .hasMatch(),
                 qPrintable(status));

        // Choosing the offline engine loads its model, and so does another language.
        child<QComboBox>(app, "engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        // Loading goes on after the choice returns, so the check is repeated until it holds or the
        // time runs out.
        QTRY_VERIFY(offlineEngine::isLoaded(ids::Language::zhEn));
        child<QComboBox>(app, "language")->setCurrentText(QStringLiteral("英文"));
        QTRY_VERIFY(offlineEngine::isLoaded(ids::Language::en));
        // Language and engine are set back for the tests that follow; Baidu is the engine this
        // test found selected at its start.
        child<QComboBox>(app, "language")->setCurrentText(QStringLiteral("中英"));
        child<QComboBox>(app, "engine")->setCurrentText(presets::ocrName::baiduOcr);
    }

    // The credentials are removed and the stored engine emptied before setUpModules(), so neither
    // can decide which engine the new window selects.
    void firstStartWithoutCredentials() {
        for (const char* name : credentials)
            qunsetenv(name);
        ini::setValue(ini::iniData.engine, QString()); // as on a first start
        setUpModules();
        // Checks the premise: with credentials left over, the engine compared below would say
        // nothing about a first start.
        QVERIFY(!presets::deployment().hasOnlineCredentials());
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(child<QComboBox>(app, "engine")->currentText(),
                 ids::labelOf(ids::Engine::offline));
        QTRY_VERIFY(offlineEngine::isLoaded(ids::Language::zhEn));

        // Watches from before the click, so that a message box shown at any point of the
        // recognition is noticed; at the end there must have been none.
        MessageBoxWatcher boxes;
        // Copying has to be on without the test touching it, or the clipboard check below would
        // have no ground.
        QVERIFY(child<QCheckBox>(app, "copyResult")->isChecked());
        recognise(app, textPicture(m_lines, chineseFont, 16));
        QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(), m_lines.join(u'\n'));
        QCOMPARE(QGuiApplication::clipboard()->text(), m_lines.join(u'\n'));
        // Where the online engine names the host the picture went to, the offline one says that
        // the picture did not leave this computer.
        const QString status = app.statusBar()->currentMessage();
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^离线OCR 识别完成，共 2 行，用时 \\d+\\.\\d\\d 秒，图片未离开本机$"))
                     .match(status)
                     .hasMatch(),
                 qPrintable(status));
        QVERIFY(boxes.boxes().isEmpty());

        // Without the setting, the clipboard keeps what it held.
        child<QCheckBox>(app, "copyResult")->setChecked(false);
        // Its text differs from the first picture's, so a result left over from the first
        // recognition cannot pass for this one.
        const QImage other = textPicture({QStringLiteral("Second picture")}, latinFont, 16);
        recognise(app, other);
        QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(),
                 QStringLiteral("Second picture"));
        // recognise() put an image on the clipboard. With copying off it must still be there, with
        // no text beside it; the image is known again by its size.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->image().size(), other.size());
        // Copying is switched on again, as the test found it.
        child<QCheckBox>(app, "copyResult")->setChecked(true);
    }

    void missingDataWarnsOverTheWindow() {
        // Declared before the App and therefore destroyed after it: the folder exists for as long
        // as the window may look into it.
        const TessdataFolder data({QStringLiteral("eng"), QStringLiteral("chi_sim")});
        data.use();
        setUpModules();
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        child<QComboBox>(app, "engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        // The list greys this language out when its data is missing, but that only stops the user:
        // setCurrentText() selects a disabled item too. This is how the test gets to the warning.
        child<QComboBox>(app, "language")->setCurrentText(QStringLiteral("日语"));
        // Stands for the user's own text, which a recognition that fails must leave alone.
        child<QPlainTextEdit>(app, "text")->setPlainText(QStringLiteral("typed by the user"));
        MessageBoxWatcher boxes;
        recognise(app, textPicture(m_lines, chineseFont, 16));
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("警告")});
        // The warning names the package to install and also the folder that was searched; the
        // tooltip in the language list has the same words without the folder.
        QCOMPARE(boxes.boxes().first().text,
                 QStringLiteral("缺少日语识别数据，请安装 tesseract-ocr-jpn（识别数据目录：%1）")
                     .arg(data.path()));
        // With an owner the box belongs to a window and does not stand alone on the desktop.
        QVERIFY(boxes.boxes().first().hasOwner);
        QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(),
                 QStringLiteral("typed by the user"));
        // After the failure the button has to work again, so that the user can retry with another
        // language.
        QVERIFY(child<QPushButton>(app, "recognize")->isEnabled());
        child<QComboBox>(app, "language")->setCurrentText(QStringLiteral("中英"));
    }

    // The offline engine offers 繁体中文 besides the online engines' languages,
    // and greys out those whose data is missing, naming the package; data
    // installed meanwhile counts as soon as the list is opened again.
    void languagesFollowTheEngine() {
        // Only these two languages have data, which makes 日语 and 繁体中文 the missing ones, whatever
        // the machine has installed.
        const TessdataFolder data({QStringLiteral("eng"), QStringLiteral("chi_sim")});
        data.use();
        setUpModules();
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* engine = child<QComboBox>(app, "engine");
        auto* language = child<QComboBox>(app, "language");
        // Reads the list afresh at each call, because changing the engine changes its entries.
        const auto names = [language] {
            QStringList out;
            for (int i = 0; i < language->count(); ++i)
                out << language->itemText(i);
            return out;
        };
        // Ask only for names in the current list: findText() gives -1 for others, and the model
        // then has no item to return. The cast works because a QComboBox keeps its entries in a
        // QStandardItemModel unless given another model.
        const auto item = [language](const QString& name) {
            return qobject_cast<QStandardItemModel*>(language->model())
                ->item(language->findText(name));
        };
        engine->setCurrentText(ids::labelOf(ids::Engine::offline));
        // The order of the two insertions matters: 繁体中文 goes in at index 2 and moves to 3 when 自动
        // is put in front. The result is 自动, two online languages, 繁体中文, then the rest.
        QStringList offline = recognizer::languageDic.keys();
        offline.insert(2, QStringLiteral("繁体中文"));
        offline.prepend(QStringLiteral("自动"));
        QCOMPARE(names(), offline);
        QVERIFY(item(QStringLiteral("自动"))->isEnabled());
        QVERIFY(item(QStringLiteral("中英"))->isEnabled());
        QVERIFY(!item(QStringLiteral("日语"))->isEnabled());
        QCOMPARE(item(QStringLiteral("日语"))->toolTip(),
                 QStringLiteral("缺少日语识别数据，请安装 tesseract-ocr-jpn"));
        QCOMPARE(item(QStringLiteral("繁体中文"))->toolTip(),
                 QStringLiteral("缺少繁体中文识别数据，请安装 tesseract-ocr-chi-tra"));

        // An online engine reads every language of its own table.
        language->setCurrentText(QStringLiteral("繁体中文"));
        // 繁体中文 is selected at this moment and is not in Baidu's list, so the selection has to fall
        // back to 中英.
        engine->setCurrentText(presets::ocrName::baiduOcr);
        QCOMPARE(names(), recognizer::languageDic.keys());
        QCOMPARE(language->currentText(), QStringLiteral("中英"));
        // The data folder still lacks 日语, but an online engine does not need it: the entry is
        // enabled and its tooltip gone.
        QVERIFY(item(QStringLiteral("日语"))->isEnabled());
        QCOMPARE(item(QStringLiteral("日语"))->toolTip(), QString());

        engine->setCurrentText(ids::labelOf(ids::Engine::offline));
        // The last step needs real Japanese data on the machine to add to the folder. Where there
        // is none the test ends here, with what it has checked so far.
        if (!tessdataInstalled(QStringLiteral("jpn")))
            return;
        data.add(QStringLiteral("jpn"));
        // A real click opens the list, and opening it is what makes the window look at the data
        // again; adding the file alone changes nothing yet.
        QTest::mouseClick(language, Qt::LeftButton);
        QVERIFY(item(QStringLiteral("日语"))->isEnabled());
        // Closes the list again before the window is destroyed.
        language->hidePopup();
    }

    // 自动 leads the list for a new user; one who ran the program before
    // without choosing a language keeps what was then the first, 中英; a
    // stored choice stays.
    void firstLanguage_data() {
        // "stored" holds an id as the settings keep it, such as "ja", and is empty when nothing
        // was chosen; "shown" holds the label the user sees, such as 日语.
        QTest::addColumn<bool>("ranBefore");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new user") << false << QString() << "自动";
        QTest::newRow("ran before, never chose") << true << QString() << "中英";
        QTest::newRow("ran before, chose 日语") << true << "ja"
                                                << "日语";
        QTest::newRow("chose 自动") << true << "auto"
                                    << "自动";
    }
    void firstLanguage() {
        QFETCH(bool, ranBefore);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        setUpModules();
        // A saved window geometry is the sign of an earlier run: empty means a new user. What the
        // bytes say does not matter here. Both values are written before the App is created, which
        // starts from them.
        ini::setValue(ini::iniData.geometry,
                      ranBefore ? QByteArray("geometry of an earlier run") : QByteArray());
        ini::setValue(ini::iniData.language, stored);
        {
            App app;
            QVERIFY(QTest::qWaitForWindowExposed(&app));
            QCOMPARE(child<QComboBox>(app, "language")->currentText(), shown);
        }
        // The window is already gone at the end of the block above, so nothing it stores while
        // closing can overwrite these resets.
        ini::setValue(ini::iniData.geometry, QByteArray());
        ini::setValue(ini::iniData.language, QString());
    }

    // Without the PP-OCR files Tesseract reads, and the status bar says why,
    // once.
    void missingModelsSaidOnce() {
        // An existing folder with no model files in it; it outlives the window because it is
        // declared first.
        const QTemporaryDir empty;
        qputenv("VELDRA_PPOCR_DIR", empty.path().toLocal8Bit());
        setUpModules();
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        child<QComboBox>(app, "engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        MessageBoxWatcher boxes;
        // Starts with "；" because it is appended to the usual status line. It names the missing
        // file and the folder searched.
        const QString notice =
            QStringLiteral("；缺少 PP-OCR 模型文件 ch_PP-OCRv4_det_infer.onnx（%1），离线OCR 改用 "
                           "Tesseract 识别")
                .arg(empty.path());
        recognise(app, textPicture(m_lines, chineseFont, 16));
        // Asks only for some text, not for the exact lines: what matters here is that another
        // reader stepped in.
        QVERIFY(!child<QPlainTextEdit>(app, "text")->toPlainText().isEmpty());
        const QString first = app.statusBar()->currentMessage();
        // Start and end are compared separately because the time taken stands between them.
        QVERIFY2(first.startsWith(QStringLiteral("离线OCR 识别完成，共 2 行")) &&
                     first.endsWith(notice),
                 qPrintable(first));
        recognise(app, textPicture(m_lines, chineseFont, 16));
        const QString second = app.statusBar()->currentMessage();
        // The second line ends in the usual words again, so the notice is no longer appended.
        QVERIFY2(second.endsWith(QStringLiteral("图片未离开本机")), qPrintable(second));
        QVERIFY(boxes.boxes().isEmpty());
        qunsetenv("VELDRA_PPOCR_DIR");
    }

    // 取消 and closing the window stop an offline recognition under way; what
    // it had read is neither shown nor copied.
    void cancelledRecognitionLeavesNoTrace_data() {
        QTest::addColumn<bool>("ppocr"); // else Tesseract, without the PP-OCR files
        QTest::addColumn<bool>("close");
        QTest::newRow("PP-OCR, 取消") << true << false;
        QTest::newRow("Tesseract, 取消") << false << false;
        QTest::newRow("PP-OCR, window closed") << true << true;
    }
    // Each row stops a long reading half a second after it is set going, by button or by closing
    // the window, and then checks that the user's text, the clipboard and the window are as a
    // stopped recognition should leave them.
    void cancelledRecognitionLeavesNoTrace() {
        QFETCH(bool, ppocr);
        QFETCH(bool, close);
        const QString language = QStringLiteral("中英");
        const QTemporaryDir empty;
        if (!ppocr)
            qputenv("VELDRA_PPOCR_DIR", empty.path().toLocal8Bit());
        setUpModules();
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        child<QComboBox>(app, "engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        child<QComboBox>(app, "language")->setCurrentText(language);
        // Waits for the model first, so that the half second below falls into the reading and not
        // into the loading.
        QTRY_VERIFY(offlineEngine::isLoaded(testSupport::languageNamed(language)));
        child<QPlainTextEdit>(app, "text")->setPlainText(QStringLiteral("typed by the user"));
        QGuiApplication::clipboard()->clear();
        // A page that takes many seconds to read.
        QStringList page;
        for (int i = 0; i < 60; ++i)
            page << QStringLiteral("Settings saved to the configuration file, line %1").arg(i);
        // Set before recognise(), which returns only when the window is idle again: the timer
        // fires while it is at work. Its references stay valid for that time, and with the App as
        // context it would not fire after the window is destroyed.
        QTimer::singleShot(500, &app, [&] {
            if (close)
                app.close();
            else
                child<QPushButton>(app, "cancel")->click();
        });
        recognise(app, textPicture(page, latinFont, 14));
        QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(),
                 QStringLiteral("typed by the user"));
        // Every line of the page begins with "Settings", so even a part of the text copied by
        // mistake would be found.
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("Settings")));
        // A closed window has no status bar to read, and it may disappear a little later, hence
        // the repeated check.
        if (close)
            QTRY_VERIFY(!app.isVisible());
        else
            QVERIFY2(app.statusBar()->currentMessage().startsWith(QStringLiteral("已取消识别")),
                     qPrintable(app.statusBar()->currentMessage()));
        qunsetenv("VELDRA_PPOCR_DIR");
        // Discards a pending notice about missing models, such as the Tesseract row may leave. The
        // next test compares the status line to its very end and would fail on it.
        offlineEngine::takeNotice();
    }

    // A code's text comes back as a line, and the status bar says a code was read.
    void codeSaidInTheStatusBar_data() {
        QTest::addColumn<QStringList>("text");
        QTest::newRow("code alone") << QStringList();
        QTest::newRow("code beside text") << m_lines;
    }
    void codeSaidInTheStatusBar() {
        QFETCH(QStringList, text);
        setUpModules();
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        child<QComboBox>(app, "engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        child<QComboBox>(app, "language")->setCurrentText(QStringLiteral("中英"));
        const QString address = QStringLiteral("https://example.org/a?b=1");
        const QImage code = codePicture(address, 3);
        // In the row without text this is a null image of width and height 0, so the canvas below
        // shrinks to the code and a margin of 20 pixels on each side.
        const QImage lines = text.isEmpty() ? QImage() : textPicture(text, chineseFont, 16);
        QImage picture(code.width() + 40 + lines.width(),
                       std::max(code.height(), lines.height()) + 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(20, 20, code);
        if (!lines.isNull())
            painter.drawImage(code.width() + 40, 20, lines);
        // The painter lives until the end of the function, so it is ended by hand before the
        // picture is handed over.
        painter.end();

        recognise(app, picture);
        // The code's text comes first and the lines beside it follow, so the status bar counts 1
        // line for the code alone and 3 with m_lines.
        QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(),
                 (QStringList{address} + text).join(u'\n'));
        const QString status = app.statusBar()->currentMessage();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^离线OCR 识别完成，共 %1 行，用时 \\d+\\.\\d\\d "
                                              "秒，图片未离开本机，已识别二维码/条码$")
                                   .arg(1 + text.size()))
                .match(status)
                .hasMatch(),
            qPrintable(status));
    }

    // 排版 shapes the text shown and copied, is kept for the next start, and
    // has nothing to say about an online engine's lines.
    void layoutChoice() {
        // Settings hold ids and not labels. The empty layout stands for a user who never chose one
        // and must show as 自动.
        ini::setValue(ini::iniData.engine, ids::idOf(ids::Engine::offline));
        ini::setValue(ini::iniData.layout, QString());
        setUpModules();
        {
            App app;
            auto* layout = child<QComboBox>(app, "layout");
            QCOMPARE(layout->currentText(), QStringLiteral("自动"));
            QVERIFY(layout->isEnabled());
            layout->setCurrentIndex(layout->findText(QStringLiteral("表格")));
            // Two rows of two cells: the columns start at x 20 and 260, which leaves a wide gap
            // after the short words on the left.
            QImage picture(520, 110, QImage::Format_RGB32);
            picture.fill(Qt::white);
            {
                // The block ends the painter before the picture is used.
                QPainter painter(&picture);
                QFont font(latinFont);
                font.setPixelSize(16);
                painter.setFont(font);
                painter.drawText(20, 40, QStringLiteral("Name:"));
                painter.drawText(260, 40, QStringLiteral("Veldra"));
                painter.drawText(20, 80, QStringLiteral("Version:"));
                painter.drawText(260, 80, QStringLiteral("3.82"));
            }
            recognise(app, picture);
            // In a table, a tab separates the cells and a line break the rows; 自动 below gives the
            // same cells with a space between them.
            const QString table = QStringLiteral("Name:\tVeldra\nVersion:\t3.82");
            QCOMPARE(child<QPlainTextEdit>(app, "text")->toPlainText(), table);
            QCOMPARE(QGuiApplication::clipboard()->text(), table);
            QCOMPARE(ini::getValue(ini::iniData.layout), QStringLiteral("table"));

            // Another 排版 lays the unedited text out again, the clipboard
            // with it; Ctrl+Z brings the table back. An edited text stays.
            auto* area = child<QPlainTextEdit>(app, "text");
            // No new recognition is run: the text is laid out again from what was already read.
            layout->setCurrentIndex(layout->findText(QStringLiteral("自动")));
            const QString rows = QStringLiteral("Name: Veldra\nVersion: 3.82");
            QCOMPARE(area->toPlainText(), rows);
            QCOMPARE(QGuiApplication::clipboard()->text(), rows);
            // One undo must bring back the whole table, so the new layout has to enter the text
            // area as a single step. Redo then returns to the rows before the edit.
            area->undo();
            QCOMPARE(area->toPlainText(), table);
            area->redo();
            // From here the text counts as edited. Choosing 表格 again must change neither the text
            // nor the clipboard, or the user's line would be lost.
            area->appendPlainText(QStringLiteral("mine"));
            layout->setCurrentIndex(layout->findText(QStringLiteral("表格")));
            QCOMPARE(area->toPlainText(), rows + QStringLiteral("\nmine"));
            QCOMPARE(QGuiApplication::clipboard()->text(), rows);

            auto* engine = child<QComboBox>(app, "engine");
            // Found by id, which is kept as the item's data, so the test does not depend on the
            // label.
            engine->setCurrentIndex(engine->findData(ids::idOf(ids::Engine::baidu)));
            QVERIFY(!layout->isEnabled());
            engine->setCurrentIndex(engine->findData(ids::idOf(ids::Engine::offline)));
        }
        // A second window, created after the first is destroyed, has only the settings to go by.
        // 表格 was the last choice, and it is kept even though it left the edited text as it was.
        App again;
        QCOMPARE(child<QComboBox>(again, "layout")->currentText(), QStringLiteral("表格"));
        child<QComboBox>(again, "layout")->setCurrentIndex(0);
    }

    // A choice the user made wins over the first-start default.
    void storedChoiceWins() {
        // Without credentials a first start selects the offline engine, so an online engine shown
        // here can only come from the stored choice.
        ini::setValue(ini::iniData.engine, ids::idOf(ids::Engine::tencent));
        setUpModules();
        QVERIFY(!presets::deployment().hasOnlineCredentials());
        App app;
        QCOMPARE(child<QComboBox>(app, "engine")->currentText(), presets::ocrName::signedReader);
    }
};

VELDRA_TEST_MAIN_WITH(OfflineWindowTest, ini::init)
#include "tst_offlineWindow.moc"
