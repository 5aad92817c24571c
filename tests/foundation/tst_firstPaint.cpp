// Work deferred until the main window has been painted: after the paint,
// once, also for a window that is never painted, never for one that is gone.
#include "tests/support/testMain.h"
#include "ui/firstPaint.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

namespace {

class Counted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        ++paints;
    }
};

} // namespace

class FirstPaintTest : public QObject {
    Q_OBJECT

private slots:
    void runsOnceAfterThePaint() {
        Counted window;
        int runs = 0;
        int paintsThen = -1;
        afterFirstPaint(&window, [&] {
            ++runs;
            paintsThen = window.paints;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsThen >= 1);
        const int painted = window.paints;
        window.update();
        QTRY_VERIFY(window.paints > painted);
        QCoreApplication::processEvents(); // the turn after the paint
        QCOMPARE(runs, 1);
    }

    void aWindowNeverPaintedGetsItLater() {
        QWidget window;
        int runs = 0;
        QElapsedTimer clock;
        clock.start();
        afterFirstPaint(
            &window, [&] { ++runs; }, 1000);
        QCoreApplication::processEvents();
        if (clock.elapsed() < 1000) // not yet: a loaded machine may take that long
            QCOMPARE(runs, 0);
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
    }

    void aWindowGoneGetsNothing() {
        int runs = 0;
        {
            QWidget window;
            afterFirstPaint(
                &window, [&] { ++runs; }, 100);
        }
        QTest::qWait(300); // nothing to wait for: the fallback must not come
        QCOMPARE(runs, 0);
    }
};

VELDRA_TEST_MAIN_WITH(FirstPaintTest, [] {})
#include "tst_firstPaint.moc"
