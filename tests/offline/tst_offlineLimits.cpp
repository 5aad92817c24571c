// What bounds an offline recognition: pictures far larger than a screen
// region are read whole, and a cancel or the deadline stops a reading under way.
#include "core/operation.h"
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "tests/support/lineWords.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

using namespace testSupport;

namespace {

const QStringList& chinese = chineseSample;
const QStringList& english = englishSample;

} // namespace

class OfflineLimitsTest : public QObject {
    Q_OBJECT

    // The sanitizer pass hunts memory faults; the 5760 x 1080 row already takes
    // it across tiles, and pictures of 18 Mpx and more would take it half an
    // hour each. The plain pass reads them all.
    static constexpr const char* tooSlowSanitized =
        "read in the plain pass; too slow under the sanitizers";

    // QSKIP returns from the function it is in: written out in each test.
    static constexpr const char* noPpocr =
        "this build has no PP-OCR (scripts/setup.sh installs it)";

private slots:
    // Large text on a huge picture is read too: each of its lines lies whole
    // in one of the detector's tiles.
    void hugePictureIsBounded() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        if (VELDRA_SANITIZED)
            QSKIP(tooSlowSanitized);
        QImage huge = blank(6000, 3000, Qt::white);
        {
            QPainter painter(&huge);
            painter.drawImage(200, 300, textPicture({chinese[1]}, chineseFont, 72));
        }
        QCOMPARE(words(offlineEngine::read(huge, ids::Language::zhEn)), QStringList{chinese[1]});
    }

    // Wide and huge pictures are read whole, lines crossing the detector's
    // tiles included: three screens side by side of 16 px text, and a
    // 16000 x 3000 picture whose lines lie all over it.
    void largePicturesReadWhole_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QStringList>("lines");
        const QStringList words =
            QStringLiteral("the window keeps its size when the list of files grows longer than "
                           "the screen and every entry shows its name date and owner")
                .split(u' ');
        const auto sentence = [&](int seed, int count) {
            QStringList out;
            for (int k = 0; k < count; ++k)
                out << words[(seed * 7 + k * 3) % words.size()];
            return out.join(u' ');
        };
        {
            QImage wide = blank(5760, 1080, Qt::white);
            QStringList lines;
            QPainter painter(&wide);
            QFont font(latinFont);
            font.setPixelSize(16);
            painter.setFont(font);
            // Three screens of text side by side read one screen after the
            // other, as columns, whatever the tiles.
            for (int screen = 0; screen < 3; ++screen) {
                for (int row = 0; row < 40; ++row) {
                    const QString part =
                        QStringLiteral("%1 %2").arg(row).arg(sentence(row + screen, 20));
                    painter.drawText(screen * 1920 + 40, 40 + row * 25, part);
                    lines << part;
                }
            }
            QTest::newRow("5760 x 1080, three screens of 40 lines of 16 px") << wide << lines;
        }
        {
            QImage huge = blank(16000, 3000, Qt::white);
            QStringList lines;
            QPainter painter(&huge);
            QFont font(latinFont);
            font.setPixelSize(28);
            painter.setFont(font);
            for (int row = 0; row < 60; ++row) {
                const QString line = QStringLiteral("%1 %2").arg(row).arg(sentence(row, 14));
                painter.drawText((row * 3700) % 13500 + 50, 60 + row * 48, line);
                lines << line;
            }
            QTest::newRow("16000 x 3000, 60 lines of 28 px") << huge << lines;
        }
        {
            // A scanned page a little askew: its lines cross the detector's
            // tiles tilted, and stay one line each.
            QImage page = blank(2600, 1000, Qt::white);
            QStringList lines;
            QPainter painter(&page);
            painter.setRenderHint(QPainter::Antialiasing);
            QFont font(latinFont);
            font.setPixelSize(22);
            painter.setFont(font);
            painter.translate(60, 40);
            painter.rotate(1);
            for (int row = 0; row < 25; ++row) {
                const QString line = QStringLiteral("%1 %2").arg(row).arg(sentence(row, 26));
                painter.drawText(0, 30 + row * 34, line);
                lines << line;
            }
            QTest::newRow("2600 x 1000, 25 lines of 22 px tilted by 1 degree") << page << lines;
        }
        {
            // A 4K desktop: a shaded background and one window of text, its
            // last line faint.
            QImage desktop(3840, 2160, QImage::Format_RGB32);
            QPainter painter(&desktop);
            QLinearGradient shade(0, 0, 3840, 2160);
            shade.setColorAt(0, QColor(30, 60, 110));
            shade.setColorAt(1, QColor(90, 40, 80));
            painter.fillRect(desktop.rect(), shade);
            painter.fillRect(2500, 1500, 900, 300, QColor(246, 246, 246));
            QFont font(latinFont);
            font.setPixelSize(16);
            painter.setFont(font);
            QStringList lines;
            for (int row = 0; row < 6; ++row) {
                const QString line = QStringLiteral("%1 %2").arg(row).arg(sentence(row, 8));
                painter.setPen(row == 5 ? QColor(170, 170, 170) : Qt::black);
                painter.drawText(2530, 1540 + row * 40, line);
                lines << line;
            }
            QTest::newRow("3840 x 2160 desktop with one window") << desktop << lines;
        }
    }
    void largePicturesReadWhole() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QImage, picture);
        if (VELDRA_SANITIZED && picture.width() > 6000)
            QSKIP(tooSlowSanitized);
        QFETCH(QStringList, lines);
        const QStringList read = words(offlineEngine::read(picture, ids::Language::en));
        QCOMPARE(read.size(), lines.size());
        // Word errors: the edit distance between the lines' words.
        int wrong = 0;
        int total = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList want = lines[i].split(u' ');
            const QStringList got = read[i].split(u' ');
            std::vector<int> previous(size_t(got.size()) + 1);
            std::iota(previous.begin(), previous.end(), 0);
            for (int a = 1; a <= want.size(); ++a) {
                std::vector<int> next{a};
                for (int b = 1; b <= got.size(); ++b)
                    next.push_back(
                        std::min({previous[size_t(b)] + 1, next.back() + 1,
                                  previous[size_t(b - 1)] + (want[a - 1] == got[b - 1] ? 0 : 1)}));
                previous.swap(next);
            }
            wrong += previous.back();
            total += int(want.size());
        }
        // A word here and there may be misread; a line lost or garbled is not.
        QVERIFY2(wrong * 50 <= total, qPrintable(read.join(u'\n')));
    }

    // Cancel and the deadline of the operation bound to the thread stop a
    // recognition under way; it ends with the operation's own failure.
    void stopsWhenTheOperationEnds_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("cancel"); // else the deadline
        QTest::addColumn<int>("afterMs");
        for (const QString& reader :
             {ids::labelOf(ids::Reader::ppocr), ids::labelOf(ids::Reader::tesseract)}) {
            const QByteArray name = reader.toUtf8();
            QTest::newRow(name + ", cancelled before") << reader << true << 0;
            QTest::newRow(name + ", cancelled while reading") << reader << true << 400;
            QTest::newRow(name + ", out of time while reading") << reader << false << 400;
        }
    }
    void stopsWhenTheOperationEnds() {
        QFETCH(QString, reader);
        QFETCH(bool, cancel);
        QFETCH(int, afterMs);
        if (reader == ids::labelOf(ids::Reader::ppocr) && !VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        // A page of text that takes either reader many seconds.
        QStringList page;
        for (int i = 0; i < 60; ++i)
            page << english[i % 2] + u' ' + english[(i + 1) % 2];
        const QImage picture = textPicture(page, latinFont, 14);
        offlineEngine::preload(ids::Language::en);
        tesseractReader::preload(ids::Language::en);

        std::optional<core::Stopped> failure;
        {
            core::Operation operation;
            const core::OperationScope scope(&operation);
            if (!cancel)
                operation.limitTo(std::chrono::milliseconds(afterMs),
                                  QStringLiteral("识别的 30 秒"));
            else if (afterMs == 0)
                operation.cancel();
            std::thread canceller([&] {
                if (cancel && afterMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
                    operation.cancel();
                }
            });
            try {
                if (reader == ids::labelOf(ids::Reader::ppocr))
                    offlineEngine::read(picture, ids::Language::en);
                else
                    tesseractReader::ocrOffline(picture, ids::Language::en);
            } catch (const core::Stopped& e) {
                failure = e;
            }
            canceller.join();
        }
        QVERIFY2(failure, "the recognition ran to its end");
        QCOMPARE(failure->why(),
                 cancel ? core::Stopped::Why::cancelled : core::Stopped::Why::timedOut);
        // The reader is fit for the next recognition.
        QCOMPARE(words(offlineEngine::read(textPicture(english, latinFont, 14), ids::Language::en)),
                 english);
    }
};

VELDRA_TEST_MAIN_WITH(OfflineLimitsTest, [] {})
#include "tst_offlineLimits.moc"
