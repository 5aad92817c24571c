// The main window at home on the desktop: the recognition history (written,
// searched, copied, deleted, off), the tray icon and its menu driving the same
// flows, closing into the tray, and notifications while the window is hidden.
// Runs on a private session bus with a fake notification service; the test's
// own tray host comes up after the first case, which sees the display without one.
#include "app/moduleSetUp.h"
#include "flows/recognitionFlow.h"
#include "flows/translationFlow.h"
#include "settings/historyLog.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/privateBus.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/historyWindow.h"
#include "ui/mainPanel.h"
#include "ui/trayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include <memory>

using testSupport::FakeBaidu;

// Counts the paint events of the widgets it filters.
struct PaintCount : QObject {
    // Grows from the moment the filter is installed and is not reset, so a case notes the count
    // before a repaint and waits for a larger one.
    int count = 0;
    // Returning false lets the event go on to the widget, which still paints as usual. The count
    // rises just before that painting.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The cases share one window, one history file and one fake service, and they run in the order
// they are declared. Later cases build on earlier ones: the tray host started in the first case
// stays up for the rest, and the entry kept by recognitionAndTranslationKept is counted again in
// the history window. Moving a case means checking what it leaves behind.
class DesktopFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;
    std::unique_ptr<App> m_app;
    QImage m_recognised; // the picture of the last finished recognition

    // The window shows only the recognised text, so the picture behind it is taken from the flow's
    // signal. Needs m_app to exist, and therefore runs right after it is made.
    void watchRecognitions() {
        connect(m_app->findChild<RecognitionFlow*>(), &RecognitionFlow::finished, this,
                [this](const RecognitionReport& report) { m_recognised = report.picture; });
    }
    // Started inside the first case rather than in initTestCase, because that case first needs the
    // display without a tray.
    QProcess m_trayHost;
    // Its standard output is the test's view of the notifications: "ready" once, then the lines
    // that notices() reads.
    QProcess m_notifications;

    // Looks through the whole tree below the parent. A missing object ends the run through qFatal,
    // so callers can use the result without a null check.
    template <typename T>
    T* child(QObject* parent, const char* name) {
        T* found = parent->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no object %s", name);
        return found;
    }
    // Finds the window among the top-level ones, null while there is none. A hidden one is found
    // too, which is why callers also ask isVisible().
    static HistoryWindow* historyWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<HistoryWindow*>(w))
                return found;
        return nullptr;
    }
    // Goes through the icon's own menu, so the action's real connections are tested. It returns
    // void because QVERIFY2 leaves with a plain return.
    void triggerTray(const char* action) {
        TrayIcon* t = m_app->findChild<TrayIcon*>();
        QVERIFY2(t, "the window has no tray icon");
        child<QAction>(t->menu(), action)->trigger();
    }
    // The size is passed as text, such as "200x60", in this process's environment. It stays in
    // force for later captures until the next call.
    void prepare(const QString& picture) { qputenv("VELDRA_FAKE_PICTURE", picture.toLatin1()); }
    // Reads 0 while the variable is unset. The count runs on across cases, so they compare it with
    // a value taken beforehand.
    int captures() { return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS"); }
    // Waits for a capture that a queued tray action starts, and its end.
    void waitForCapture(int before) {
        // The count comes first: the button is still enabled before the queued action has run, so
        // waiting for the button alone could end before the capture had begun.
        QTRY_COMPARE_WITH_TIMEOUT(captures(), before + 1, 15000);
        QTRY_VERIFY(child<QPushButton>(m_app.get(), "recognize")->isEnabled());
    }
    // Opens the history file through a store of its own, so the checks see what was written and
    // not what a window holds. The newest entry comes first.
    QList<history::Entry> stored() {
        return history::Store(history::defaultPath()).search(QString());
    }
    // Takes the lines that have arrived so far and does not wait. Each line is handed out once, so
    // callers poll and collect them with +=.
    QStringList notices() {
        QStringList lines;
        while (m_notifications.canReadLine())
            lines << QString::fromUtf8(m_notifications.readLine().trimmed());
        return lines;
    }
    // Waiting for the helper's "ready" line makes sure it is up before the next step relies on it.
    // That line is consumed here and does not turn up in notices().
    static void startHelper(QProcess& process, const QString& program, const QStringList& args) {
        process.start(program, args);
        QVERIFY2(process.waitForReadyRead(10000), qPrintable(program + " did not start"));
        QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        // The notification service and the fake Baidu are up before the window is made, so the
        // window finds both from its start.
        startHelper(m_notifications, QStringLiteral(VELDRA_FAKE_NOTIFICATIONS),
                    {QStringLiteral("answer")});
        m_baidu = std::make_unique<FakeBaidu>();
        m_baidu->useInDeployment();
        setUpModules();
        m_app = std::make_unique<App>();
        watchRecognitions();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    }
    void cleanupTestCase() {
        // The window goes first, while the services it talks to are still there.
        m_app.reset();
        m_baidu.reset();
        m_trayHost.kill();
        m_trayHost.waitForFinished();
        m_notifications.kill();
        m_notifications.waitForFinished();
    }

    // Has to stay the first case: it checks the window without a tray and then starts the tray
    // host that the later cases use.
    void withoutTrayTheSettingIsDisabled() {
        QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "this display already has a tray");
        auto* box = child<QCheckBox>(m_app.get(), "closeToTray");
        // Asked once the window is painted.
        QTRY_VERIFY(!box->isEnabled());
        QVERIFY(box->toolTip().contains(QStringLiteral("没有系统托盘")));
        // A tray that appears later is found.
        startHelper(m_trayHost, QStringLiteral(VELDRA_TRAY_HOST), {});
        QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), 10000);
        // A valid geometry means the icon has been docked. The real click in
        // trayEntriesDriveTheSameFlows needs that position.
        QTRY_VERIFY(m_app->findChild<TrayIcon*>()->icon()->geometry().isValid());
    }

    // Runs before any case that writes history. Only then does a missing file show that nothing
    // was written.
    void historyOffWritesNothing() {
        history::Log::setEnabled(false);
        prepare(QStringLiteral("200x60"));
        child<QPushButton>(m_app.get(), "recognize")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        QCOMPARE(child<QPlainTextEdit>(m_app.get(), "text")->toPlainText(),
                 QStringLiteral("第一行\nsecond line"));
        QVERIFY(!QFileInfo::exists(history::defaultPath()));
        // The later cases count entries, so writing is switched on again here.
        history::Log::setEnabled(true);
    }

    void recognitionAndTranslationKept() {
        prepare(QStringLiteral("300x80"));
        child<QPushButton>(m_app.get(), "recognize")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        const QList<history::Entry> entries = stored();
        // Checked before first(), which must not be called on an empty list.
        QVERIFY2(!entries.isEmpty(), "nothing was written");
        const history::Entry& e = entries.first();
        QCOMPARE(e.text, QStringLiteral("第一行\nsecond line"));
        QCOMPARE(e.engine, QStringLiteral("百度OCR"));
        QCOMPARE(e.language, QStringLiteral("中英"));
        QVERIFY(qAbs(e.time.secsTo(QDateTime::currentDateTime())) < 60);
        // The 300 x 80 picture is scaled by 0.8 to a width of 240, and 80 * 0.8 gives the height
        // 64, so the proportions are kept.
        QCOMPARE(QImage::fromData(e.thumbnail, "PNG").size(), QSize(240, 64));
        // Emits the translation flow's signal directly, so no translator is needed. The text is
        // that of the stored entry, and the translation must end up with that entry.
        emit m_app->findChild<TranslationFlow*>()->translated(e.text, QStringLiteral("first line"));
        QCOMPARE(stored().first().translation, QStringLiteral("first line"));
    }

    // Follows one set of entries through the window: four recognitions here and the one kept by
    // the case before make 5, the search leaves 2, deleting one leaves 4 in the file, and deleting
    // all leaves none.
    void historyWindowSearchesCopiesDeletes() {
        const QString longLine(5000, QLatin1Char('z'));
        for (const QString& line : {longLine, QStringLiteral("alpha one"),
                                    QStringLiteral("beta two"), QStringLiteral("alpha three")}) {
            m_baidu->answerLines({line});
            prepare(QStringLiteral("120x40"));
            child<QPushButton>(m_app.get(), "recognize")->click();
            // Each recognition ends before the next begins, so the entries are stored in the
            // loop's order and "alpha three" is the newest.
            QVERIFY(testSupport::windowIdle(m_app.get()));
        }
        // Puts back the two lines that the later cases expect.
        m_baidu->answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
        triggerTray("trayHistory");
        QTRY_VERIFY(historyWindow() && historyWindow()->isVisible());
        HistoryWindow* window = historyWindow();
        auto* list = child<QListWidget>(window, "entries");
        QCOMPARE(list->count(), 5);
        // A row shows the region's thumbnail (the fake's black middle) and
        // no more of a long line than fits.
        const QRect row = list->visualItemRect(list->item(0));
        // On a scaled display the grabbed image has more pixels than the row has units. The loop
        // therefore multiplies x by rows.width() / row.width(): at a scale of 2, x = 10 reads
        // pixel 20.
        const QImage rows = list->viewport()->grab(row).toImage();
        bool thumbnail = false;
        // Walks along the middle of the row, across the icon's width, until it meets a pixel with
        // a grey value below 40.
        for (int x = 0; x < list->iconSize().width() && !thumbnail; ++x)
            thumbnail = qGray(rows.pixel(x * rows.width() / row.width(), rows.height() / 2)) < 40;
        QVERIFY(thumbnail);
        // The ellipsis at the end marks a shortened row. Of the five only the one with 5000
        // letters has it, and it must come out below 300 characters.
        const QList<QListWidgetItem*> cut =
            list->findItems(QStringLiteral("zz…"), Qt::MatchEndsWith);
        QCOMPARE(cut.size(), 1);
        QVERIFY(cut.first()->text().size() < 300);
        // Typed key by key as a user would; "alp" is part of "alpha one" and "alpha three".
        QTest::keyClicks(child<QLineEdit>(window, "search"), QStringLiteral("alp"));
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("alpha three"))); // newest first
        // No row is clicked beforehand, so after a search the buttons must act on the newest
        // match.
        child<QPushButton>(window, "copy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha three"));
        child<QPushButton>(window, "delete")->click();
        // The search stays in force after the deletion: "alpha one" is left in the list, while the
        // file still holds 4 of its 5 entries.
        QCOMPARE(list->count(), 1);
        QCOMPARE(stored().size(), 4);
        {
            testSupport::MessageBoxWatcher boxes; // confirms
            child<QPushButton>(window, "deleteAll")->click();
            // Read straight after the click without waiting, so the question has been asked and
            // answered by the time click() returns.
            QCOMPARE(boxes.titles(), QStringList{QStringLiteral("全部删除")});
        }
        QCOMPARE(list->count(), 0);
        // The search still held "alp" and showed a single row, yet all 4 stored entries are gone:
        // deleting all is not limited to the rows in view.
        QCOMPARE(stored().size(), 0);
        window->close();
    }

    // The first part needs a state without a remembered region, so no earlier case may set
    // VELDRA_FAKE_REGION. Then one capture stores a region, the screen changes, and a recapture
    // must read the new colours there without the dialog.
    void recaptureReadsTheSameRectangleOfAChangedScreen() {
        auto* status = m_app->statusBar();
        int before = captures();
        triggerTray("trayRecapture");
        QTRY_VERIFY(status->currentMessage().contains(QStringLiteral("还没有截图区域")));
        QCOMPARE(captures(), before);

        // A picture on the screen: left half one colour, right half another.
        QWidget screen(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // The lambda below holds both by reference, so giving them new values and calling it again
        // changes the picture.
        QColor left = Qt::red, right = Qt::darkGreen;
        screen.setGeometry(600, 300, 200, 100);
        // Draws by way of the palette: the brush is an image as large as the window, 200 x 100, so
        // it fills it exactly once.
        auto paint = [&] {
            QPalette p;
            QImage look(200, 100, QImage::Format_RGB32);
            look.fill(right);
            // The painter is a temporary that ends with this statement, so it has let go of the
            // image before the image becomes a pixmap.
            QPainter(&look).fillRect(0, 0, 100, 100, left);
            p.setBrush(QPalette::Window, QPixmap::fromImage(look));
            screen.setPalette(p);
            screen.setAutoFillBackground(true);
            screen.update();
        };
        PaintCount painted;
        screen.installEventFilter(&painted);
        paint();
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The region below is given in screen coordinates. With the window at x = 600 the colours
        // meet at 600 + 100 = 700, so a moved window would spoil the pixel checks.
        QCOMPARE(screen.geometry().topLeft(), QPoint(600, 300));

        // The capture accepts 80 x 40 at (660, 330): straddling both halves.
        qputenv("VELDRA_FAKE_REGION", "660,330,80,40");
        prepare(QStringLiteral("80x40"));
        child<QPushButton>(m_app.get(), "recognize")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        // With the variable gone, the recapture has only the stored region to go by.
        qunsetenv("VELDRA_FAKE_REGION");
        QCOMPARE(ini::getValue(QStringLiteral("capture/lastRegion")),
                 QStringLiteral("660,330,80,40"));

        left = Qt::blue;
        right = Qt::yellow;
        // Taken before paint(), so that a repaint which comes at once is not missed.
        const int paintsBefore = painted.count;
        paint();
        // Once it is painted: the grab asks the same display afterwards.
        QTRY_VERIFY(painted.count > paintsBefore);
        before = captures();
        // An answer not used so far shows that the text comes from this recapture and is not left
        // over.
        m_baidu->answerLines({QStringLiteral("again")});
        child<QPushButton>(m_app.get(), "recapture")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        // Put back before the checks, because a failed check leaves the case at once.
        m_baidu->answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
        QCOMPARE(captures(), before); // no dialog
        QCOMPARE(child<QPlainTextEdit>(m_app.get(), "text")->toPlainText(),
                 QStringLiteral("again"));
        const QImage grabbed = m_recognised;
        QCOMPARE(grabbed.size(), QSize(80, 40));
        // Screen x 660..699 is the left half (blue), 700..739 the right (yellow).
        QCOMPARE(QColor(grabbed.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(grabbed.pixel(39, 39)), QColor(Qt::blue));
        QCOMPARE(QColor(grabbed.pixel(40, 0)), QColor(Qt::yellow));
        QCOMPARE(QColor(grabbed.pixel(79, 39)), QColor(Qt::yellow));
        QCOMPARE(stored().first().text, QStringLiteral("again"));

        // The same from outside: veldra --recapture.
        m_baidu->answerLines({QStringLiteral("from outside")});
        // The call returns when the recapture has started, not when it is finished, so the text is
        // waited for.
        QCOMPARE(m_app->runCommand(QStringLiteral("recapture")), App::CommandOutcome::started);
        QTRY_COMPARE(child<QPlainTextEdit>(m_app.get(), "text")->toPlainText(),
                     QStringLiteral("from outside"));
        // The answer is changed back only after the flow has ended.
        QTRY_VERIFY(child<QPushButton>(m_app.get(), "recognize")->isEnabled());
        m_baidu->answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
        QCOMPARE(captures(), before);
    }

    void trayEntriesDriveTheSameFlows() {
        auto* text = child<QPlainTextEdit>(m_app.get(), "text");
        // Emptied first, so the text found later must come from the tray's action.
        text->clear();
        prepare(QStringLiteral("200x60"));
        int before = captures();
        triggerTray("trayCapture");
        waitForCapture(before);
        QCOMPARE(text->toPlainText(), QStringLiteral("第一行\nsecond line"));

        // The clipboard's picture, without the dialog.
        text->clear();
        // A size that differs from the prepared 200 x 60, so the recognised picture's size tells
        // the clipboard from a capture.
        QImage copied(160, 50, QImage::Format_RGB32);
        copied.fill(Qt::white);
        QGuiApplication::clipboard()->setImage(copied);
        before = captures();
        triggerTray("trayClipboard");
        QTRY_COMPARE(text->toPlainText(), QStringLiteral("第一行\nsecond line"));
        QCOMPARE(captures(), before);
        QCOMPARE(m_recognised.size(), QSize(160, 50));

        m_app->hide();
        triggerTray("trayShow");
        QTRY_VERIFY(m_app->isVisible());

        // A real left click on the docked icon hides and shows the window.
        const QRect icon = m_app->findChild<TrayIcon*>()->icon()->geometry();
        QVERIFY2(icon.isValid(), "the icon is not docked");
        const QStringList click = {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                   QString::number(icon.center().y()), QStringLiteral("click"),
                                   QStringLiteral("1")};
        // Waits for xdotool to end and gives its exit code. The window gets the click through the
        // event loop afterwards, hence the waiting check that follows.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), click), 0);
        QTRY_VERIFY(!m_app->isVisible());
        QTest::qWait(600); // not a double click: the second must come well after the first
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), click), 0);
        QTRY_VERIFY(m_app->isVisible());
    }

    // Needs the tray from the first case; without one the box would be disabled.
    void closedIntoTrayKeepsWorkingAndNotifies() {
        auto* box = child<QCheckBox>(m_app.get(), "closeToTray");
        QVERIFY(box->isEnabled());
        box->setChecked(true);
        QVERIFY(ini::value(ini::iniData.closeToTray).toBool());
        // Throws away what earlier cases caused, so that seen starts with this case's notices.
        notices();
        QVERIFY(!m_app->close()); // refused: hidden instead
        QVERIFY(!m_app->isVisible());

        prepare(QStringLiteral("200x60"));
        int before = captures();
        emit m_app->chordPressed(); // as the global chord does
        waitForCapture(before);
        QVERIFY(!m_app->isVisible()); // stays in the tray
        QStringList seen;
        QTRY_VERIFY((seen += notices()).size() >= 1);
        // The doubled backslash stands for the two characters \n: the helper writes a line break
        // inside a notice that way, which keeps each notice on one line. The body gives the first
        // recognised line and the number of lines.
        QCOMPARE(seen.last(), QStringLiteral("识别完成|第一行\\n共 2 行已复制到剪贴板|0|1|Veldra"));

        // Too narrow to be recognised, so this capture ends in the failure notice.
        prepare(QStringLiteral("12x40"));
        before = captures();
        triggerTray("trayCapture");
        waitForCapture(before);
        // Two in all: the success from above is still in seen.
        QTRY_VERIFY((seen += notices()).size() >= 2);
        QVERIFY2(seen.last().startsWith(QStringLiteral("识别失败|截图范围太小|")),
                 qPrintable(seen.last()));
        QVERIFY(!m_app->isVisible());

        // Closing the history window while the main one is in the tray keeps us running.
        m_app->showHistory();
        QTRY_VERIFY(historyWindow() && historyWindow()->isVisible());
        historyWindow()->close();
        // With this on, closing the history window, the last visible one, would end the program
        // while it sits in the tray.
        QVERIFY(!QApplication::quitOnLastWindowClosed());

        triggerTray("trayShow");
        QTRY_VERIFY(m_app->isVisible());
        // Unticked through the box itself, so the stored setting goes back as well.
        box->setChecked(false);
        QVERIFY(!ini::value(ini::iniData.closeToTray).toBool());
    }
};

namespace {

// The private bus comes first: Qt connects to the session bus on first use and then keeps that
// connection.
void setUp() {
    if (!testSupport::startPrivateBus())
        qFatal("no private D-Bus session bus (dbus-daemon)");
    ini::init();
}

} // namespace

VELDRA_TEST_MAIN_WITH(DesktopFlowTest, setUp)
#include "tst_desktopFlow.moc"
