// 本地接口 in the window: off at first; switched on it serves on the chosen
// port with the token it shows, and the choice survives a restart of the
// window; origins typed there are kept; 更换 makes a new token; switched off
// it serves no more.
#include "app/moduleSetUp.h"
#include "remote/apiToken.h"
#include "settings/ini.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/apiWindow.h"
#include "ui/mainPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>

#include <httplib.h>

#include <future>
#include <memory>

namespace {

// A port no one listens on now.
quint16 freePort() {
    // Port 0 lets the system choose. The probe closes when the function returns, which leaves the
    // number free for the API to listen on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// GET /health with `token`, off the GUI thread; 0 when nothing answers.
int health(quint16 port, const QString& token) {
    // The request blocks its thread, and the API needs the GUI thread's event loop to answer, so
    // the two must not share a thread. Port and token are captured by copy.
    auto answer = std::async(std::launch::async, [port, token] {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5);
        const auto result =
            client.Get("/health", {{"Authorization", "Bearer " + token.toStdString()}});
        return result ? result->status : 0;
    });
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, but on failure it does a plain
    // return, which a function returning int cannot contain. The void lambda takes that return.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 60000);
    }();
    return answer.get();
}

// The token as stored on disk, without surrounding white space; empty when the file cannot be
// opened. It lets a test ask for the token while no window is there to show it.
QString tokenFile() {
    QFile file(apiToken::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                          : QString();
}

void setUp() {
    setUpModules();
    ini::init();
}

} // namespace

// Each test gets a new main window, but the settings outlive it. That is what the restart check
// relies on, and why switchedOnAndOff() ends with the API off: the next test's click on the box
// must switch it on.
class ApiWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<App> m_app;

    // Gives nullptr when the button brings up no such window or it is not exposed in time, so
    // callers check the result before using it.
    ApiWindow* open() {
        testSupport::widget<QPushButton>(m_app.get(), "api")->click();
        ApiWindow* window = m_app->findChild<ApiWindow*>();
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

private slots:
    void init() { m_app = std::make_unique<App>(); }
    void cleanup() { m_app.reset(); }

    void switchedOnAndOff() {
        ApiWindow* window = open();
        QVERIFY(window);
        auto* enabled = testSupport::widget<QCheckBox>(window, "apiEnabled");
        auto* token = testSupport::widget<QLineEdit>(window, "apiToken");
        QVERIFY(!enabled->isChecked());
        QVERIFY(token->text().isEmpty());

        const quint16 port = freePort();
        auto* spin = testSupport::widget<QSpinBox>(window, "apiPort");
        spin->setValue(port);
        // setValue() does not emit editingFinished, so the test does it by hand, as when a user
        // leaves the field. It comes before the click so that the API starts on this port.
        emit spin->editingFinished();
        enabled->click();
        QTRY_VERIFY(enabled->isChecked());
        const QString state = testSupport::widget<QLabel>(window, "apiState")->text();
        QVERIFY2(state.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(state));
        QCOMPARE(token->text(), tokenFile());
        QCOMPARE(health(port, token->text()), 200);
        QCOMPARE(ini::value(ini::iniData.apiEnabled).toBool(), true);
        QCOMPARE(ini::value(ini::iniData.apiPort).toInt(), int(port));

        auto* origins = testSupport::widget<QPlainTextEdit>(window, "apiOrigins");
        // A leading space and an empty line, both of which must be gone from the stored setting:
        // two origins, one newline between them.
        origins->setPlainText(QStringLiteral(" https://a.example \n\nmoz-extension://b"));
        window->close();
        QCOMPARE(ini::getValue(ini::iniData.apiOrigins),
                 QStringLiteral("https://a.example\nmoz-extension://b"));

        // A new window (a restart) serves again, as it was left.
        m_app.reset();
        // The token comes from the file and is still the right one, so 0 means that nobody
        // listens; a server that refused the token would give 401.
        QCOMPARE(health(port, tokenFile()), 0);
        m_app = std::make_unique<App>();
        // Each try runs the event loop inside health(), which gives the new window the chance to
        // start serving.
        QTRY_COMPARE_WITH_TIMEOUT(health(port, tokenFile()), 200, 30000);
        window = open();
        QVERIFY(window);
        // The earlier pointers belonged to the window destroyed with the old App, so each widget
        // is looked up again.
        enabled = testSupport::widget<QCheckBox>(window, "apiEnabled");
        token = testSupport::widget<QLineEdit>(window, "apiToken");
        QVERIFY(enabled->isChecked());
        QCOMPARE(testSupport::widget<QPlainTextEdit>(window, "apiOrigins")->toPlainText(),
                 QStringLiteral("https://a.example\nmoz-extension://b"));

        const QString old = token->text();
        testSupport::widget<QPushButton>(window, "apiRenewToken")->click();
        QVERIFY(token->text() != old);
        QCOMPARE(token->text(), tokenFile());
        // The new token counts at once, with no switching off and on: the old one is refused with
        // 401 and the new one accepted.
        QCOMPARE(health(port, old), 401);
        QCOMPARE(health(port, token->text()), 200);

        enabled->click();
        QTRY_VERIFY(!enabled->isChecked());
        // No answer at all, rather than a 401, shows that the server is gone whatever token the
        // field holds by now.
        QCOMPARE(health(port, token->text()), 0);
        QCOMPARE(ini::value(ini::iniData.apiEnabled).toBool(), false);
        QVERIFY(token->text().isEmpty());
    }

    // A port someone else holds: the window says so and stays off.
    void portTakenIsSaid() {
        QTcpServer other;
        // This server holds the port until the end of the test, so the API cannot get it.
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        ApiWindow* window = open();
        QVERIFY(window);
        auto* spin = testSupport::widget<QSpinBox>(window, "apiPort");
        spin->setValue(other.serverPort());
        emit spin->editingFinished();
        testSupport::widget<QCheckBox>(window, "apiEnabled")->click();
        auto* problem = testSupport::widget<QLabel>(window, "apiProblem");
        QTRY_VERIFY(problem->isVisible());
        QVERIFY2(problem->text().contains(QString::number(other.serverPort())),
                 qPrintable(problem->text()));
        QVERIFY(!testSupport::widget<QCheckBox>(window, "apiEnabled")->isChecked());
        // The failed start must not be kept as switched on either, or the next window would read
        // it as the user's choice.
        QCOMPARE(ini::value(ini::iniData.apiEnabled).toBool(), false);
    }
};

VELDRA_TEST_MAIN_WITH(ApiWindowTest, setUp)
#include "tst_apiWindow.moc"
