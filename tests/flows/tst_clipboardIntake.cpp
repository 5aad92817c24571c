// 识别剪贴板图片 with the clipboard held by another program (xclip): its
// picture is taken however long the owner takes to answer within the limit,
// the window's event loop runs meanwhile, and an owner that never answers is
// named as such, not taken for an empty clipboard.
#include "flows/operationGate.h"
#include "flows/pictureIntake.h"
#include "tests/support/testMain.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <memory>

#include <signal.h>

namespace {

// With `noise`, every pixel gets a random value, which PNG's compression can hardly shrink: 1600 x
// 1000 pixels at 3 colour bytes each stay near 4.8 MB, while a plain white picture packs down to
// very little.
QByteArray png(const QSize& size, bool noise) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (noise)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Asks the current owner which formats it offers, through a second xclip, so this program's own
// clipboard code stays out of the check. It blocks for up to 20 s; a reader that gets no answer is
// killed, and what it printed so far is returned.
QByteArray targets() {
    QProcess process;
    process.start(QStringLiteral("xclip"),
                  {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                   QStringLiteral("-t"), QStringLiteral("TARGETS")});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return process.readAllStandardOutput();
}

} // namespace

// Each data row starts its own clipboard owner, optionally freezes it, runs one intake against it
// and compares the single outcome. The owner is a member so that `cleanup` can end it even when a
// check has returned early from the test.
class ClipboardIntakeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> m_owner;

    // xclip in the foreground (-quiet), so that its process is the owner.
    void own(const QByteArray& type, const QByteArray& bytes) {
        m_owner = std::make_unique<QProcess>();
        m_owner->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                        QStringLiteral("clipboard"), QStringLiteral("-t"),
                        QString::fromLatin1(type)});
        QVERIFY(m_owner->waitForStarted(20000));
        m_owner->write(bytes);
        // End of input is what lets xclip go on to take the clipboard; with the channel left open
        // it would keep reading.
        m_owner->closeWriteChannel();
        // xclip takes the clipboard only once it has read all of its input.
        QTRY_VERIFY_WITH_TIMEOUT(targets().contains(type), 30000);
    }

private slots:
    void cleanup() {
        if (m_owner) {
            ::kill(pid_t(m_owner->processId()), SIGCONT);
            m_owner->kill();
            // Waiting for the exit keeps this row's owner from still holding the clipboard when
            // the next row begins.
            m_owner->waitForFinished(10000);
            m_owner.reset();
        }
    }

    void fromAnotherProgram_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("silentMs"); // the owner stopped that long; -1: for good
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QSize>("picture"); // expected, or invalid for a status
        QTest::addColumn<QString>("said");
        const QByteArray small = png(QSize(40, 20), false);
        QTest::newRow("answers at once")
            << QByteArray("image/png") << small << 0 << 15000 << QSize(40, 20) << QString();
        // 7 s lies between Qt's own 5 s and the 15 s limit set here, so the picture must still
        // arrive.
        QTest::newRow("slower than Qt's 5 s")
            << QByteArray("image/png") << small << 7000 << 15000 << QSize(40, 20) << QString();
        // The limit of 2000 ms reappears as the 2 秒 in the expected message, so the two change
        // together.
        QTest::newRow("never answers")
            << QByteArray("image/png") << small << -1 << 2000 << QSize()
            << QStringLiteral("剪贴板上的内容没有读到：提供它的程序 2 秒内没有应答");
        QTest::newRow("large, sent in pieces")
            << QByteArray("image/png") << png(QSize(1600, 1000), true) << 0 << 15000
            << QSize(1600, 1000) << QString();
        QTest::newRow("text only") << QByteArray("UTF8_STRING") << QByteArray("hello") << 0 << 15000
                                   << QSize() << QStringLiteral("剪贴板上没有图片");
        // A PNG ends with a 12-byte IEND chunk (length, type and checksum, 4 bytes each), so this
        // cut removes just the end marker.
        QTest::newRow("broken picture")
            << QByteArray("image/png") << small.left(small.size() - 12) << 0 << 15000 << QSize()
            << QStringLiteral("无法读取图片：剪贴板图片（图片不完整，文件在中途断了）");
    }
    void fromAnotherProgram() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(int, silentMs);
        QFETCH(int, limitMs);
        QFETCH(QSize, picture);
        QFETCH(QString, said);
        own(type, bytes);

        OperationGate gate;
        PictureIntake intake(gate);
        intake.setClipboardLimit(limitMs);
        // The spies and the status connection come before `clipboard()`, so that signals emitted
        // during the call are caught too.
        QSignalSpy pictures(&intake, &PictureIntake::picture);
        QSignalSpy refusals(&intake, &PictureIntake::refused);
        QStringList statuses;
        connect(&intake, &PictureIntake::status, this,
                [&](const QString& text) { statuses << text; });
        const pid_t owner = pid_t(m_owner->processId());
        // A stopped process keeps its X selection but answers no request. It is stopped only after
        // `own`, which needs its answer to TARGETS.
        if (silentMs != 0)
            ::kill(owner, SIGSTOP);
        bool resumed = false;
        // The timer fires only if the event loop runs during the wait, so `resumed` also shows
        // that the intake does not block it.
        if (silentMs > 0)
            QTimer::singleShot(silentMs, this, [&] {
                resumed = true;
                ::kill(owner, SIGCONT);
            });

        intake.clipboard();
        // Whatever the owner does, the window is not held meanwhile.
        if (silentMs != 0)
            QCOMPARE(pictures.count() + refusals.count(), 0);

        // A status beginning with 正在 reports work in progress and does not count as an end.
        const auto ended = [&] {
            return !pictures.isEmpty() || !refusals.isEmpty() ||
                   (!statuses.isEmpty() && !statuses.last().startsWith(QStringLiteral("正在")));
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
        if (silentMs > 0)
            QVERIFY(resumed);
        // The default `QSize()` is -1 x -1 and so invalid, marking rows that expect a message,
        // which may come through `refused` or as the last status.
        if (picture.isValid()) {
            QVERIFY2(!pictures.isEmpty(), qPrintable(statuses.join(QLatin1Char('|'))));
            QCOMPARE(pictures.first().at(0).value<QImage>().size(), picture);
        } else if (!refusals.isEmpty()) {
            QCOMPARE(refusals.first().at(0).toString(), said);
        } else {
            QCOMPARE(statuses.last(), said);
        }
    }
};

VELDRA_TEST_MAIN_WITH(ClipboardIntakeTest, [] {})
#include "tst_clipboardIntake.moc"
