// A batch's memory budget: reads side by side while their needs fit, one
// too large for the budget alone, and waiting reads let go on a cancel.
#include "batch/memoryBudget.h"
#include "tests/support/testMain.h"

#include <atomic>
#include <thread>

namespace {

void noSetUp() {}

constexpr qint64 mb = 1 << 20;

// Takes `need` on a thread of its own; `state` 1 once admitted, 2 refused.
// Stopped when it goes, so that a failing test ends rather than hangs.
struct Taker {
    Taker(MemoryBudget& budget, qint64 need)
        : budget(budget)
        , thread([this, need] { state = this->budget.take(need, stop) ? 1 : 2; }) {}
    ~Taker() {
        stop = true;
        budget.wake();
        thread.join();
    }
    MemoryBudget& budget;
    std::atomic<bool> stop{false};
    std::atomic<int> state{0};
    std::thread thread;
};

} // namespace

class MemoryBudgetTest : public QObject {
    Q_OBJECT

private slots:
    void readsWaitForRoom() {
        MemoryBudget budget(300 * mb);
        const std::atomic<bool> stop{false};
        QVERIFY(budget.take(200 * mb, stop));
        QVERIFY(budget.take(100 * mb, stop)); // exactly full

        Taker third(budget, 50 * mb);
        QTest::qWait(100); // nothing to wait for: it must still be waiting
        QCOMPARE(third.state.load(), 0);
        budget.give(100 * mb);
        QTRY_COMPARE_WITH_TIMEOUT(third.state.load(), 1, 10000);
        budget.give(200 * mb);
        budget.give(50 * mb);
    }

    // A picture needing more than the whole budget is not refused for
    // ever: it waits until nothing else runs, then runs by itself.
    void tooLargeForTheBudgetRunsAlone() {
        MemoryBudget budget(300 * mb);
        const std::atomic<bool> stop{false};
        QVERIFY(budget.take(10 * mb, stop));
        Taker large(budget, 900 * mb);
        QTest::qWait(100); // nothing to wait for: it must still be waiting
        QCOMPARE(large.state.load(), 0);
        budget.give(10 * mb);
        QTRY_COMPARE_WITH_TIMEOUT(large.state.load(), 1, 10000);

        Taker small(budget, 10 * mb); // nothing fits beside it
        QTest::qWait(100);            // nothing to wait for: it must still be waiting
        QCOMPARE(small.state.load(), 0);
        budget.give(900 * mb);
        QTRY_COMPARE_WITH_TIMEOUT(small.state.load(), 1, 10000);
        budget.give(10 * mb);
    }

    void cancelLetsWaitingReadsGo() {
        MemoryBudget budget(100 * mb);
        const std::atomic<bool> stop{false};
        QVERIFY(budget.take(100 * mb, stop));
        Taker waiting(budget, 50 * mb);
        QTest::qWait(50); // likely waiting by now; stopped before it waits, it ends the same
        waiting.stop = true;
        budget.wake();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.state.load(), 2, 10000);
        budget.give(100 * mb);
    }
};

VELDRA_TEST_MAIN_WITH(MemoryBudgetTest, noSetUp)
#include "tst_memoryBudget.moc"
