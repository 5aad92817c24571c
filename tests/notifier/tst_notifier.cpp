// Notices through the desktop's notification service on a private session bus
// of the test's own, and the fallback when the service is
// missing, refuses or never answers.
#include "platform/notifier.h"
#include "tests/support/privateBus.h"
#include "tests/support/testMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

namespace {

// Sends notices through makeDesktopNotifier() to a fake service process on the private bus, then
// compares the lines that process prints with what was sent. The Recorder is handed over as the
// fallback and appends to a list the test owns, so an empty list means the fallback was not used.
// cleanup() stops the service after each test, which leaves the bus name free for the next mode.
class Recorder : public Notifier {
public:
    explicit Recorder(QList<Notice>* seen)
        : m_seen(seen) {}
    void notify(const Notice& notice) override { m_seen->append(notice); }

private:
    // Not owned: the list must outlive the notifier holding this Recorder, so tests declare it
    // first.
    QList<Notice>* m_seen;
};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT

    QProcess m_service;

    void startService(const QString& mode) {
        m_service.setProgram(QStringLiteral(VELDRA_FAKE_NOTIFICATIONS));
        m_service.setArguments({mode});
        m_service.start();
        QVERIFY2(m_service.waitForReadyRead(10000), "the fake service did not start");
        QCOMPARE(m_service.readLine().trimmed(), QByteArray("ready"));
    }
    void stopService() {
        if (m_service.state() == QProcess::NotRunning)
            return;
        m_service.terminate();
        m_service.waitForFinished();
        // The bus forgets the name only once it has seen the process go.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));
    }
    // The service answers in order: once this call's answer is back, the
    // answers it sent before are here too, and the event loop hands them on.
    void earlierAnswersDelivered() {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QStringList calls() {
        QStringList lines;
        while (m_service.canReadLine())
            lines << QString::fromUtf8(m_service.readLine().trimmed());
        return lines;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
    }
    void cleanup() { stopService(); }

    void serviceShowsNoticesAndReplacesThePrevious() {
        startService(QStringLiteral("answer"));
        QList<Notice> fallback;
        auto notifier = makeDesktopNotifier(std::make_unique<Recorder>(&fallback));
        notifier->notify(
            {QStringLiteral("识别完成"), QStringLiteral("第一行\n共 3 行已复制到剪贴板"), false});
        QStringList seen;
        QTRY_VERIFY((seen += calls()).size() >= 1);
        QCOMPARE(seen.first(),
                 QStringLiteral("识别完成|第一行\\n共 3 行已复制到剪贴板|0|1|Veldra"));
        earlierAnswersDelivered(); // the answer (id 7) among them
        notifier->notify({QStringLiteral("识别失败"), QStringLiteral("网络连接失败"), true});
        QTRY_VERIFY((seen += calls()).size() >= 2);
        QCOMPARE(seen.last(), QStringLiteral("识别失败|网络连接失败|7|2|Veldra"));
        earlierAnswersDelivered();
        QVERIFY(fallback.isEmpty());
    }

    void fallbackWhenTheServiceCannotShowIt_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no service") << "";
        QTest::newRow("refuses") << "refuse";
        QTest::newRow("never answers") << "silent";
    }
    void fallbackWhenTheServiceCannotShowIt() {
        QFETCH(QString, mode);
        if (!mode.isEmpty())
            startService(mode);
        QList<Notice> fallback;
        auto notifier = makeDesktopNotifier(std::make_unique<Recorder>(&fallback));
        notifier->notify({QStringLiteral("识别完成"), QStringLiteral("text"), false});
        QVERIFY(fallback.isEmpty()); // never shown synchronously: notify() does not wait
        // For the silent service this passes only if the notifier stops waiting by itself within
        // 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fallback.size(), 1, 10000);
        QCOMPARE(fallback.first().title, QStringLiteral("识别完成"));
        QCOMPARE(fallback.first().body, QStringLiteral("text"));
    }

    void destroyedWhileAnAnswerIsPending() {
        startService(QStringLiteral("silent"));
        QList<Notice> fallback;
        {
            auto notifier = makeDesktopNotifier(std::make_unique<Recorder>(&fallback));
            notifier->notify({QStringLiteral("识别完成"), QStringLiteral("text"), false});
        }
        stopService();     // the pending call now fails, with nobody to tell
        QTest::qWait(200); // nothing to wait for: no fallback may come, nothing may crash
        QVERIFY(fallback.isEmpty());
    }
};

int main(int argc, char** argv) {
    testSupport::isolate();
    // Must come before the first sessionBus() call, because Qt connects once and keeps that
    // connection.
    if (!testSupport::startPrivateBus())
        qFatal("no private D-Bus session bus (dbus-daemon)");
    QCoreApplication app(argc, argv); // needs no display
    NotifierTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_notifier.moc"
