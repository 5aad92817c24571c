// Work off the GUI thread: it runs bound to its operation, its answer comes
// from the event loop with what it threw, one piece at a time, and an
// OffThread destroyed meanwhile cancels the work, waits for its end and
// never answers.
#include "core/offThread.h"
#include "core/operation.h"
#include "tests/support/testMain.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

class OffThreadTest : public QObject {
    Q_OBJECT

private slots:
    void answersFromTheEventLoop_data() {
        QTest::addColumn<int>("throws"); // 0 nothing, 1 std::exception, 2 anything else
        QTest::addColumn<QString>("failure");
        QTest::newRow("done") << 0 << QString();
        QTest::newRow("a failure") << 1 << QStringLiteral("broken");
        QTest::newRow("something else thrown") << 2 << QStringLiteral("未知错误");
    }
    void answersFromTheEventLoop() {
        QFETCH(int, throws);
        QFETCH(QString, failure);
        auto operation = std::make_shared<core::Operation>();
        OffThread work;
        std::atomic<bool> release{false};
        QThread* workedOn = nullptr;
        core::Operation* bound = nullptr;
        QThread* answeredOn = nullptr;
        bool answered = false;
        QString told;
        QVERIFY(work.start(
            operation,
            [&] {
                workedOn = QThread::currentThread();
                bound = core::currentOperation();
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (throws == 1)
                    throw std::runtime_error("broken");
                if (throws == 2)
                    throw 7;
            },
            [&](std::exception_ptr thrown) {
                answered = true;
                answeredOn = QThread::currentThread();
                if (thrown)
                    told = failureText(thrown);
            }));
        QVERIFY(work.running());
        QVERIFY(!work.start(
            nullptr, [] {}, [](std::exception_ptr) {})); // one at a time
        release = true;
        QVERIFY(!answered); // only from the event loop
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QVERIFY(!work.running());
        QVERIFY(workedOn && workedOn != QThread::currentThread());
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(bound, operation.get());
        QCOMPARE(told, failure);
    }

    void destroyedWhileWorking() {
        auto operation = std::make_shared<core::Operation>();
        std::atomic<bool> started{false};
        std::atomic<bool> ended{false};
        bool answered = false;
        {
            OffThread work;
            QVERIFY(work.start(
                operation,
                [&] {
                    started = true;
                    // Work that obeys its operation, as the engines do.
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (!core::currentOperation()->isCancelled() &&
                           std::chrono::steady_clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    ended = true;
                },
                [&](std::exception_ptr) { answered = true; }));
            QTRY_VERIFY(started);
        }
        QVERIFY(operation->isCancelled());
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

VELDRA_TEST_MAIN_WITH(OffThreadTest, [] {})
#include "tst_offThread.moc"
