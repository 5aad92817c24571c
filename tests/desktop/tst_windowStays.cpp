// A capture started from outside the window (the chord, veldra --capture,
// veldra --capture-translate) leaves the window where it was: hidden,
// minimised, or behind the program the user works in; 截图翻译 never brings it
// up over that program. A real window manager (openbox) stacks and focuses
// the windows here; the stacking and the focus are read from it, not from Qt.
#include "app/moduleSetUp.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/testMain.h"
#include "tests/support/windowManager.h"
#include "ui/mainPanel.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <memory>

using testSupport::FakeBaidu;

namespace {

using testSupport::rootWindows;

WId activeWindow() {
    const QList<WId> ids = rootWindows("_NET_ACTIVE_WINDOW");
    return ids.isEmpty() ? 0 : ids.first();
}

// Whether `upper` lies above `lower` in the window manager's stacking.
bool above(const QWidget& upper, const QWidget& lower) {
    const QList<WId> stacking = rootWindows("_NET_CLIENT_LIST_STACKING"); // bottom first
    const int u = stacking.indexOf(upper.winId());
    const int l = stacking.indexOf(lower.winId());
    return u >= 0 && l >= 0 && u > l;
}

int captures() {
    return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");
}

} // namespace

class WindowStaysTest : public QObject {
    Q_OBJECT

    testSupport::WindowManager m_windowManager;
    std::unique_ptr<FakeBaidu> m_baidu;
    std::unique_ptr<App> m_app;
    std::unique_ptr<QLabel> m_reader; // the program the user works in

    // As a click on the window in a task bar does it (a pager's request,
    // which the window manager always grants).
    bool bringToFront(QWidget& window) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QString::number(window.winId())});
        // The window manager's word, then Qt's: the window decides from Qt's
        // whether it was the active one.
        return QTest::qWaitFor([&] { return activeWindow() == window.winId(); }, 10000) &&
               QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 10000);
    }
    void waitForTheEnd(int before) {
        QTRY_COMPARE_WITH_TIMEOUT(captures(), before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_app->findChild<QPushButton*>(QStringLiteral("recognize"))->isEnabled(), 30000);
        QTest::qWait(300); // nothing to wait for: the window must not come up late
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_windowManager.start(), "openbox did not start");
        m_baidu = std::make_unique<FakeBaidu>();
        m_baidu->answerLines({QStringLiteral("Hello")});
        m_baidu->useInDeployment();
        qputenv("VELDRA_FAKE_PICTURE", "200x60");
        setUpModules();
        m_app = std::make_unique<App>();
        m_app->setGeometry(200, 200, 600, 400);
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        m_reader = std::make_unique<QLabel>(QStringLiteral("another program"));
        m_reader->setGeometry(300, 250, 700, 500);
        m_reader->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_reader.get()));
    }
    void cleanupTestCase() {
        m_app.reset();
        m_reader.reset();
        m_baidu.reset();
    }

    void cleanup() {
        // The overlays 截图翻译 left.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_app.get() && w != m_reader.get() && w->isVisible())
                w->close();
    }

    // Started from outside while the window lies behind another program, is
    // minimised or hidden: afterwards it is just so, and the other program
    // keeps the focus. In front and active, a recognition comes back there;
    // 截图翻译 goes behind the program beneath its region.
    void staysWhereItWas_data() {
        QTest::addColumn<QString>("was");
        QTest::addColumn<bool>("translate");
        for (const bool translate : {false, true}) {
            const char* kind = translate ? "截图翻译" : "截图识别";
            for (const char* was : {"behind", "minimised", "hidden"})
                QTest::addRow("%s, %s", kind, was) << QString::fromLatin1(was) << translate;
        }
        QTest::newRow("截图识别 from the window in front") << QStringLiteral("front") << false;
        QTest::newRow("截图翻译 from the window in front") << QStringLiteral("front") << true;
    }
    void staysWhereItWas() {
        QFETCH(QString, was);
        QFETCH(bool, translate);
        QVERIFY(bringToFront(*m_app));
        if (was == QLatin1String("behind")) {
            QVERIFY(bringToFront(*m_reader));
            QTRY_VERIFY(above(*m_reader, *m_app));
        } else if (was == QLatin1String("minimised")) {
            QVERIFY(bringToFront(*m_reader));
            m_app->showMinimized();
            QTRY_VERIFY(m_app->isMinimized());
        } else if (was == QLatin1String("hidden")) {
            QVERIFY(bringToFront(*m_reader));
            m_app->hide();
        } else {
            QVERIFY(bringToFront(*m_reader));
            QVERIFY(bringToFront(*m_app));
            QTRY_VERIFY(above(*m_app, *m_reader));
        }

        const int before = captures();
        if (translate)
            m_app->startCaptureTranslate();
        else
            emit m_app->chordPressed();
        waitForTheEnd(before);

        if (was == QLatin1String("front") && !translate) {
            QTRY_VERIFY(above(*m_app, *m_reader));
            QTRY_COMPARE(activeWindow(), m_app->winId());
            return;
        }
        if (was == QLatin1String("hidden")) {
            QVERIFY(!m_app->isVisible());
        } else if (was == QLatin1String("minimised")) {
            QVERIFY(m_app->isVisible());
            QVERIFY(m_app->isMinimized());
        } else {
            QVERIFY(m_app->isVisible() && !m_app->isMinimized());
            // The window manager stacks what is mapped again in its own time.
            QTRY_VERIFY_WITH_TIMEOUT(above(*m_reader, *m_app), 10000);
        }
        // The overlay of 截图翻译 takes the keys only when clicked; a recognition
        // leaves them.
        if (!translate)
            QCOMPARE(activeWindow(), m_reader->winId());
    }
};

void setUp() {
    ini::init();
}

VELDRA_TEST_MAIN_WITH(WindowStaysTest, setUp)
#include "tst_windowStays.moc"
