// Work deferred until the main window has been painted: after the paint,
// once, also for a window that is never painted, never for one that is gone.
#include "tests/support/testMain.h"
#include "ui/firstPaint.h"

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
        window.update();
        QTest::qWait(300);
        QCOMPARE(runs, 1);
    }

    void aWindowNeverPaintedGetsItLater() {
        QWidget window;
        int runs = 0;
        afterFirstPaint(
            &window, [&] { ++runs; }, 200);
        QTest::qWait(50);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
    }

    void aWindowGoneGetsNothing() {
        int runs = 0;
        {
            QWidget window;
            afterFirstPaint(
                &window, [&] { ++runs; }, 100);
        }
        QTest::qWait(300);
        QCOMPARE(runs, 0);
    }
};

VELDRA_TEST_MAIN_WITH(FirstPaintTest, [] {})
#include "tst_firstPaint.moc"
