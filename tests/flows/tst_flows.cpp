// The flows without the window: the gate every operation passes, the command
// table, and recognition driving a stand-in window and failure report. The
// capture library is the test double beside this program.
#include "app/moduleSetUp.h"
#include "core/failureReport.h"
#include "flows/commandTable.h"
#include "flows/operationGate.h"
#include "flows/recognitionFlow.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "ui/failureBoxes.h"

#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using testSupport::FakeBaidu;

namespace {

// Records what recognition asks of the window, and when.
class WindowStandIn final : public StepAside {
public:
    // Each entry carries the capture count at that moment, so the list shows both the order of the
    // calls and on which side of the capture each one fell.
    QStringList events;
    Placement placement{true, false};
    Placement cameBackAs;

    Placement stepAside() override {
        events << QStringLiteral("aside after %1 captures").arg(captures());
        return placement;
    }
    void comeBack(const Placement& was) override {
        events << QStringLiteral("back after %1 captures").arg(captures());
        cameBackAs = was;
    }
    bool inView() const override { return true; }

    // The count lives in the process's environment and outlasts a single test, so a test that
    // relies on it sets it to 0 first. An unset variable also reads as 0.
    static int captures() { return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS"); }
};

class ReportStandIn final : public FailureReport {
public:
    QStringList told;
    // Only the first line of the text is kept: "a\nb" is recorded as "a". A kind other than
    // warning is recorded as "error".
    void report(Kind kind, const QString& caption, const QString& text) override {
        told << QStringLiteral("%1|%2|%3")
                    .arg(kind == Kind::warning ? "warning" : "error", caption,
                         text.section(QLatin1Char('\n'), 0, 0));
    }
};

} // namespace

// Lets an Outcome travel in a QVariant, which addColumn and QFETCH need; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(CommandTable::Outcome)

class FlowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;

private slots:
    void initTestCase() {
        m_baidu = std::make_unique<FakeBaidu>();
        m_baidu->useInDeployment();
        setUpModules();
    }

    // busyChanged is counted throughout: 1 after the first begin(), still 1 after the refused one,
    // and 2 after end(), so neither a refusal nor a cancel() announces anything.
    void gateLetsOneOperationAtATime() {
        OperationGate gate;
        QSignalSpy busy(&gate, &OperationGate::busyChanged);
        QVERIFY(!gate.operation());
        QVERIFY(gate.begin(QStringLiteral("first")));
        QVERIFY(gate.operation());
        QVERIFY(!gate.begin(QStringLiteral("second")));
        QCOMPARE(busy.count(), 1);
        gate.cancel();
        QVERIFY(gate.isCancelled());
        gate.end();
        QVERIFY(!gate.busy());
        QVERIFY(!gate.operation());
        QCOMPARE(busy.count(), 2);
        QVERIFY(gate.begin(QStringLiteral("third")));
        QVERIFY(!gate.isCancelled()); // a fresh operation each time
        gate.end();
    }

    // A close while busy cancels and waits for the end; an idle close is not held.
    void gateHoldsACloseUntilTheEnd() {
        OperationGate gate;
        QSignalSpy due(&gate, &OperationGate::closeDue);
        QVERIFY(!gate.deferClose());
        gate.begin(QStringLiteral("busy"));
        QVERIFY(gate.deferClose());
        QVERIFY(gate.isCancelled());
        QVERIFY(gate.closeRequested());
        // Gives a closeDue queued too early the chance to arrive; a count of 0 shows that the gate
        // waits for end() and not merely for the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(due.count(), 0);
        gate.end();
        QCOMPARE(due.count(), 0); // from the event loop, after the caller has finished
        QVERIFY(due.wait(5000));
        // Once closeDue has gone out the request is spent, so a second attempt to close is let
        // through and not held again.
        QVERIFY(!gate.deferClose());
        QVERIFY(!gate.closeRequested());
    }

    void commandTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<CommandTable::Outcome>("outcome");
        QTest::addColumn<int>("requested"); // index of the signal, -1 for none
        // "show" is started although ready is false; capture and recapture are declined in the
        // same state.
        QTest::newRow("show, busy") << "show" << false << CommandTable::Outcome::started << 0;
        QTest::newRow("capture") << "capture" << true << CommandTable::Outcome::started << 1;
        QTest::newRow("capture, busy")
            << "capture" << false << CommandTable::Outcome::declined << -1;
        QTest::newRow("clipboard") << "clipboard" << true << CommandTable::Outcome::started << 2;
        QTest::newRow("recapture, busy")
            << "recapture" << false << CommandTable::Outcome::declined << -1;
        QTest::newRow("unknown") << "format" << true << CommandTable::Outcome::unknown << -1;
    }
    void commandTable() {
        QFETCH(QString, name);
        QFETCH(bool, ready);
        QFETCH(CommandTable::Outcome, outcome);
        QFETCH(int, requested);
        CommandTable table([ready] { return ready; });
        // Shared pointers, since a QSignalSpy is a QObject and cannot be copied into the list.
        QList<std::shared_ptr<QSignalSpy>> spies;
        // The column "requested" counts in this order: 0 show, 1 capture, 2 clipboard, 3
        // recapture. Reordering one without the other makes the rows check the wrong signal.
        for (auto signal : {&CommandTable::showRequested, &CommandTable::captureRequested,
                            &CommandTable::clipboardRequested, &CommandTable::recaptureRequested})
            spies << std::make_shared<QSignalSpy>(&table, signal);
        // Knowing a name does not depend on being ready: "capture" while busy is declined yet
        // known, and only "format" is not.
        QCOMPARE(CommandTable::knows(name), outcome != CommandTable::Outcome::unknown);
        QCOMPARE(table.run(name), outcome);
        // Run from the event loop, once the caller has its answer.
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        // Delivers what run() queued. With requested 1, spies[1] must hold one signal and the
        // other three none; with -1 no index matches, so all four must stay silent.
        QCoreApplication::processEvents();
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), i == requested ? 1 : 0);
    }

    // The window steps aside before the dialog and comes back as it was after
    // it; the lines, the status and the report come out; failures go to the
    // report, not to a box of the flow's own.
    void recognitionAroundTheWindow_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("said");
        QTest::newRow("lines") << 200 << "第一行\nsecond line" << QStringList()
                               << "百度OCR 识别完成，共 2 行";
        QTest::newRow("service failure")
            << 500 << QString()
            << QStringList{QStringLiteral("warning|可能的失败原因|1.网络连接失败")} << "识别失败：";
    }
    void recognitionAroundTheWindow() {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QStringList, told);
        QFETCH(QString, said);
        m_baidu->answerStatus(status);
        qputenv("VELDRA_FAKE_PICTURE", "200x60");
        qputenv("VELDRA_FAKE_CAPTURE_CALLS", "0");
        OperationGate gate;
        WindowStandIn window;
        window.placement = {false, true};
        ReportStandIn report;
        RecognitionFlow flow(gate, window, report, [] {
            return RecognitionChoice{ids::Engine::baidu, ids::Language::zhEn, false};
        });
        QSignalSpy texts(&flow, &RecognitionFlow::textRecognized);
        QSignalSpy statuses(&flow, &RecognitionFlow::status);
        QStringList engines;
        connect(&flow, &RecognitionFlow::finished, this,
                [&](const RecognitionReport& r) { engines << r.engine + '|' + r.failure; });

        flow.capture();
        QVERIFY(gate.busy()); // the answer comes by signal
        QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), 60000);
        QCOMPARE(window.events, QStringList({"aside after 0 captures", "back after 1 captures"}));
        QVERIFY(!window.cameBackAs.shown);
        QVERIFY(window.cameBackAs.minimized);
        QCOMPARE(texts.count(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            QCOMPARE(texts.first().first().toString(), text);
        QVERIFY2(statuses.last().first().toString().startsWith(said),
                 qPrintable(statuses.last().first().toString()));
        QCOMPARE(report.told, told);
        QCOMPARE(engines.size(), 1);
        QVERIFY(engines.first().startsWith(presets::ocrName::baiduOcr + '|'));
        QVERIFY(!gate.busy());
        m_baidu->answerStatus(200);
    }

    // A quit (退出, a signal, the session's end) while the recognition's
    // failure is still on its way: the event loop ends at once, and the flow
    // going away ends its work, with no box. The failure then arrives while
    // the GUI thread waits for the work: a worker that waited for the GUI
    // thread to show its box would never end.
    void quitWhileAFailureIsOnItsWay() {
        m_baidu->hangRecognitions();
        qputenv("VELDRA_FAKE_PICTURE", "200x60");
        OperationGate gate;
        WindowStandIn window;
        FailureBoxes boxes; // the window's own report
        auto flow = std::make_unique<RecognitionFlow>(gate, window, boxes, [] {
            return RecognitionChoice{ids::Engine::baidu, ids::Language::zhEn, false};
        });
        testSupport::MessageBoxWatcher shown;

        std::mutex lock;
        std::condition_variable wake;
        bool over = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!wake.wait_for(guard, std::chrono::seconds(60), [&] { return over; }))
                qFatal("deadlock: the quit never ended the recognition");
        });
        std::thread failure;
        const int sent = m_baidu->recognitions().size();
        QTimer::singleShot(0, flow.get(), [&] { flow->capture(); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_baidu->recognitions().size() == sent)
                return;
            poll.stop();
            QCoreApplication::exit(0);
            // The failure comes once the GUI thread has left its event loops.
            failure = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                m_baidu->releaseRecognitions();
            });
        });
        poll.start(5);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(gate.busy());
        flow.reset();
        failure.join();
        {
            const std::lock_guard<std::mutex> guard(lock);
            over = true;
        }
        wake.notify_all();
        watchdog.join();
        QVERIFY(gate.isCancelled());
        QVERIFY(shown.boxes().isEmpty());
        gate.end();
    }

    // Nothing starts while the gate is taken: no grab, no dialog.
    void recognitionWaitsForTheGate() {
        qputenv("VELDRA_FAKE_CAPTURE_CALLS", "0");
        OperationGate gate;
        WindowStandIn window;
        ReportStandIn report;
        RecognitionFlow flow(gate, window, report, [] { return RecognitionChoice(); });
        gate.begin(QStringLiteral("translating"));
        flow.capture();
        flow.recapture();
        // The picture is given here, so no capture would be needed; the gate must refuse it all
        // the same.
        flow.recognizeGiven(QImage(100, 40, QImage::Format_RGB32), QStringLiteral("given"));
        QVERIFY(window.events.isEmpty());
        QCOMPARE(WindowStandIn::captures(), 0);
        // A refusal is no failure, so nothing may reach the report.
        QVERIFY(report.told.isEmpty());
        gate.end();
    }
};

VELDRA_TEST_MAIN_WITH(FlowsTest, [] {})
#include "tst_flows.moc"
