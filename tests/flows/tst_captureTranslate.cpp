// 截图翻译 as a person does it: the main window's button, the real capture
// library's dialog, a drag through XTest over a window of English text, the
// offline reader, a fake translation service on 127.0.0.1, and the overlay
// over the region, read back from the screen with our own offline reader.
#include "app/moduleSetUp.h"
#include "chord/getChordThread.h"
#include "chord/setupUI.h"
#include "core/failureReport.h"
#include "engines/offlineEngine.h"
#include "overlay/translationOverlay.h"
#include "recognizer/ocr.h"
#include "settings/ini.h"
#include "tests/chord/xInput.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/dragPlayer.h"
#include "tests/support/fakeService.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

using overlay::TranslationOverlay;

using testSupport::DragPlayer;
using testSupport::dragScript;

namespace {

const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog.");
const QString chinese = QStringLiteral("敏捷的棕色狐狸跳过了懒狗。");
const QRect textArea(100, 100, 640, 120); // where the English is shown
const QRect dragged(110, 110, 600, 100);  // the region the test drags over
// Two columns of English, the right one on a blue ground, and a drag over both.
const QRect columnsArea(100, 420, 780, 200);
const QRect columnsDragged(110, 430, 760, 180);
const QColor blueGround(210, 228, 250);

// The two columns as a page shows them: 20 px type, a gutter of 80 px.
QImage columnsPage() {
    const QStringList left{QStringLiteral("The reader finds the blocks"),
                           QStringLiteral("of a page and reads them in"),
                           QStringLiteral("the order a person would.")};
    const QStringList right{QStringLiteral("Each column is translated"),
                            QStringLiteral("and drawn over its place,"),
                            QStringLiteral("in its own colour.")};
    QImage page(columnsArea.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(390, 0, 390, page.height()), blueGround);
    QFont font(testSupport::latinFont);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < 3; ++i) {
        painter.drawText(30, 50 + 34 * i, left[i]);
        painter.drawText(440, 50 + 34 * i, right[i]);
    }
    return page;
}

// The translation service's web endpoint: answers every line with the same
// Chinese sentence, fails, or never answers.
class ChineseTranslator {
public:
    enum class Mode { answer, fail, hang };

    ChineseTranslator() {
        m_service.server().Post(
            "/translate_a/single", [this](const httplib::Request&, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
                reader([](const char*, size_t) { return true; });
                ++m_requests;
                if (m_mode == Mode::hang) {
                    m_service.hang();
                    return;
                }
                if (m_mode == Mode::fail) {
                    res.status = 503;
                    res.set_content("overloaded", "text/plain");
                    return;
                }
                const QJsonArray segment{chinese, english, QJsonValue(), QJsonValue(), 10};
                const QByteArray body = QJsonDocument(QJsonArray{QJsonArray{segment}, QJsonValue(),
                                                                 QStringLiteral("en")})
                                            .toJson(QJsonDocument::Compact);
                res.set_content(body.toStdString(), "application/json");
            });
        m_service.start();
        testSupport::FakeTranslator::useHost(m_service.host());
    }
    void setMode(Mode mode) { m_mode = mode; }
    int requests() const { return m_requests; }

private:
    std::atomic<Mode> m_mode{Mode::answer};
    std::atomic<int> m_requests{0};
    testSupport::FakeService m_service{testSupport::FakeService::Scheme::Https};
};

// Runs `then` once `when` holds, checked from the event loops the flow runs.
class Poller : public QObject {
public:
    Poller(std::function<bool()> when, std::function<void()> then)
        : m_when(std::move(when))
        , m_then(std::move(then)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_when()) {
                m_timer.stop();
                m_then();
            }
        });
        m_timer.start(20);
    }

private:
    std::function<bool()> m_when;
    std::function<void()> m_then;
    QTimer m_timer;
};

TranslationOverlay* findOverlay() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<TranslationOverlay*>(w); o && o->isVisible())
            return o;
    return nullptr;
}

bool xdotool(const QStringList& words) {
    return QProcess::execute(QStringLiteral("xdotool"), words) == 0;
}

bool click(const QPoint& at, int button = 1) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// What our own offline reader reads on the screen there.
QString readScreen(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    try {
        return joinLines(recognizer::recognizePicture(stderrReport(), shot, ids::Engine::offline,
                                                      ids::Language::zh));
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

// How many of `wanted`'s characters `got` has, in any order.
double share(const QString& wanted, const QString& got) {
    int found = 0;
    for (const QChar c : wanted)
        found += got.contains(c);
    return double(found) / wanted.size();
}

} // namespace

class CaptureTranslateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChineseTranslator> m_translator;
    std::unique_ptr<QWidget> m_page;
    std::unique_ptr<QLabel> m_columns;
    std::unique_ptr<App> m_window;

    // Drags over the English with the main window's 截图翻译 and waits for
    // the work to end; the overlay then. `during` acts meanwhile.
    QPointer<TranslationOverlay> captureTranslate(std::unique_ptr<Poller> during = nullptr,
                                                  const QRect& region = dragged) {
        {
            DragPlayer player(dragScript(region));
            testSupport::widget<QPushButton>(m_window.get(), "captureTranslate")->click();
            if (!testSupport::windowIdle(m_window.get(), 120000))
                return nullptr;
        }
        during.reset();
        return findOverlay();
    }

private slots:
    // The main window as a start of the program makes it, with the offline
    // reader and English to Chinese chosen.
    bool startWindow() {
        m_window = std::make_unique<App>();
        m_window->move(900, 300);
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        testSupport::widget<QComboBox>(m_window.get(), "engine")
            ->setCurrentText(ids::labelOf(ids::Engine::offline));
        testSupport::widget<QComboBox>(m_window.get(), "language")
            ->setCurrentText(QStringLiteral("英文"));
        testSupport::widget<QComboBox>(m_window.get(), "sourceLanguage")
            ->setCurrentText(QStringLiteral("英语"));
        testSupport::widget<QComboBox>(m_window.get(), "targetLanguage")
            ->setCurrentText(QStringLiteral("中文"));
        return true;
    }

    // Opens 截图翻译's key-chord window, presses `keys` through XTest and
    // accepts what the window shows.
    QString setTranslateChord(const char* keys) {
        testSupport::widget<QPushButton>(m_window.get(), "translateChordButton")->click();
        QPointer<setupUI> window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<setupUI*>(w); found && found->isVisible())
                window = found;
        if (!window)
            return QStringLiteral("<no key-chord window>");
        const QString title = window->windowTitle();
        auto* text = testSupport::widget<QLineEdit>(window.data(), "text");
        text->clear();
        if (!QTest::qWaitFor([&] { return window->listener()->isListening(); }) ||
            !testSupport::pressKeys({QLatin1String(keys)}) ||
            !QTest::qWaitFor([&] { return !text->text().isEmpty(); }))
            return QStringLiteral("<nothing heard>");
        const QString shown = text->text();
        testSupport::widget<QPushButton>(window.data(), "button")->click();
        if (!QTest::qWaitFor([&] { return !window; }))
            return QStringLiteral("<window stayed>");
        return title + QLatin1Char(' ') + shown;
    }

    void initTestCase() {
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/libcapture.so")),
                 "the capture library is not beside this program");
        m_translator = std::make_unique<ChineseTranslator>();
        setUpModules();

        // A page of English text on the screen, under the region.
        const QImage text =
            testSupport::textPicture({english}, testSupport::latinFont, 22, textArea.width());
        m_page = std::make_unique<QLabel>();
        auto* label = static_cast<QLabel*>(m_page.get());
        label->setWindowFlags(Qt::FramelessWindowHint);
        label->setPixmap(QPixmap::fromImage(text));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setStyleSheet(QStringLiteral("background: white"));
        label->setGeometry(textArea);
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
        m_columns = std::make_unique<QLabel>();
        m_columns->setWindowFlags(Qt::FramelessWindowHint);
        m_columns->setPixmap(QPixmap::fromImage(columnsPage()));
        m_columns->setGeometry(columnsArea);
        m_columns->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_columns.get()));

        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+K"));
        QVERIFY(startWindow());
    }
    void cleanupTestCase() {
        m_window.reset();
        m_page.reset();
        m_columns.reset();
        m_translator.reset();
    }
    void init() { m_translator->setMode(ChineseTranslator::Mode::answer); }
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TranslationOverlay*>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void translationShownInPlace() {
        testSupport::MessageBoxWatcher boxes;
        const QPointer<TranslationOverlay> overlay = captureTranslate();
        QVERIFY2(overlay, "no overlay came up");
        QCOMPARE(overlay->boxGeometry(), dragged);
        QCOMPARE(overlay->state(), TranslationOverlay::State::translated);

        // The translation is on the screen, where the English was, once the
        // frame that shows it is drawn.
        QString seen;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         seen = readScreen(dragged);
                         return share(chinese, seen) >= 0.8;
                     },
                     30000),
                 qPrintable(seen));
        QVERIFY(!readScreen(dragged).contains(QStringLiteral("fox")));

        // The window's text areas have both, as after 翻译; no box came up.
        auto* text = testSupport::widget<QPlainTextEdit>(m_window.get(), "text");
        auto* result = testSupport::widget<QPlainTextEdit>(m_window.get(), "result");
        QVERIFY2(text->toPlainText().contains(QStringLiteral("brown fox")),
                 qPrintable(text->toPlainText()));
        QCOMPARE(result->toPlainText(), chinese);
        QVERIFY(boxes.boxes().isEmpty());

        // 复制译文 puts it on the clipboard; Esc closes the overlay.
        auto* copy = testSupport::widget<QPushButton>(overlay.data(), "copyTranslation");
        QVERIFY(click(copy->mapToGlobal(copy->rect().center())));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), chinese);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!overlay);
    }

    // Two columns come back as two columns: each block's translation over
    // its own place, in its own ground, the page around them as it was.
    void columnsTranslatedInTheirPlaces() {
        const QPointer<TranslationOverlay> overlay = captureTranslate(nullptr, columnsDragged);
        QVERIFY2(overlay, "no overlay came up");
        QCOMPARE(overlay->state(), TranslationOverlay::State::translated);
        QVERIFY(overlay->drawsInPlaces());
        const QVector<QRect> places = overlay->textGeometry();
        QCOMPARE(places.size(), 2);
        const int gutter = columnsArea.left() + 390;
        QVERIFY2(places[0].right() < gutter && places[1].left() > gutter,
                 qPrintable(QStringLiteral("%1 / %2").arg(QVariant(places[0]).toString(),
                                                          QVariant(places[1]).toString())));
        for (const QRect& place : places)
            QVERIFY(columnsDragged.contains(place));

        const QRect leftHalf(columnsDragged.left(), columnsDragged.top(),
                             gutter - columnsDragged.left(), columnsDragged.height());
        const QRect rightHalf(gutter, columnsDragged.top(), columnsDragged.right() - gutter,
                              columnsDragged.height());
        QString left, right;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         left = readScreen(leftHalf);
                         right = readScreen(rightHalf);
                         return share(chinese, left) >= 0.8 && share(chinese, right) >= 0.8;
                     },
                     30000),
                 qPrintable(left + QStringLiteral(" / ") + right));
        QVERIFY2(!left.contains(QStringLiteral("reader")) &&
                     !right.contains(QStringLiteral("column")),
                 qPrintable(left + QStringLiteral(" / ") + right));
        // Each place keeps its ground: white on the left, blue on the right.
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, columnsDragged.x(), columnsDragged.y(),
                                             columnsDragged.width(), columnsDragged.height())
                                .toImage();
        const auto near = [&](const QRect& place, const QColor& ground) {
            const QColor at =
                shot.pixelColor(place.bottomRight() - columnsDragged.topLeft() - QPoint(2, 2));
            return std::abs(at.red() - ground.red()) + std::abs(at.green() - ground.green()) +
                       std::abs(at.blue() - ground.blue()) <=
                   6;
        };
        QVERIFY(near(places[0], Qt::white));
        QVERIFY(near(places[1], blueGround));
    }

    void pinnedStaysAfterAClickElsewhere() {
        QPointer<TranslationOverlay> overlay = captureTranslate();
        QVERIFY(overlay);
        QCOMPARE(overlay->state(), TranslationOverlay::State::translated);
        auto* pin = testSupport::widget<QPushButton>(overlay.data(), "pin");
        QVERIFY(click(pin->mapToGlobal(pin->rect().center())));
        QTRY_VERIFY(overlay->isPinned());
        QVERIFY(click(QPoint(1500, 900)));
        QTest::qWait(300); // nothing to wait for: the click must change nothing
        QVERIFY(overlay && overlay->isVisible());
        QVERIFY(click(dragged.center(), 3));
        QTRY_VERIFY(!overlay);
    }

    // A failing service: the cause in the overlay and the status bar, no box.
    void failureShownInTheOverlay() {
        m_translator->setMode(ChineseTranslator::Mode::fail);
        testSupport::MessageBoxWatcher boxes;
        QPointer<TranslationOverlay> overlay = captureTranslate();
        QVERIFY(overlay);
        QCOMPARE(overlay->state(), TranslationOverlay::State::failed);
        const QString said = m_window->statusBar()->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("翻译失败：")), qPrintable(said));
        QString seen;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         seen = readScreen(dragged);
                         return share(said, seen) >= 0.6 && seen.contains(QLatin1String("503"));
                     },
                     30000),
                 qPrintable(seen + QStringLiteral(" / ") + said));
        QVERIFY(boxes.boxes().isEmpty());
    }

    // Esc while the service has not answered: the work stops, nothing more
    // is sent. The recognised text replaced the window's upper text, so the
    // translation of the earlier text is gone from below it (Ctrl+Z there
    // brings it back), and no new one came.
    void escapeCancels() {
        m_translator->setMode(ChineseTranslator::Mode::hang);
        auto* result = testSupport::widget<QPlainTextEdit>(m_window.get(), "result");
        result->setPlainText(QStringLiteral("earlier"));
        const int before = m_translator->requests();
        bool translating = false;
        const QPointer<TranslationOverlay> overlay = captureTranslate(std::make_unique<Poller>(
            [&] { return m_translator->requests() > before; },
            [&] {
                TranslationOverlay* shown = findOverlay();
                translating = shown && shown->state() == TranslationOverlay::State::translating;
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            }));
        QVERIFY(translating);
        QVERIFY(!overlay);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("已取消截图翻译"));
        QCOMPARE(result->toPlainText(), QString());
        result->undo();
        QCOMPARE(result->toPlainText(), QStringLiteral("earlier"));
        QTest::qWait(300); // nothing to wait for: no further request may come
        QCOMPARE(m_translator->requests(), before + 1);
    }

    // 截图翻译's own chord: refused while the first chord has it, set in its
    // key-chord window, kept over a restart, and pressed anywhere it drags,
    // reads, translates and shows the overlay.
    void chordOfItsOwn() {
        testSupport::MessageBoxWatcher boxes;
        const QString title = QStringLiteral("设置截图翻译快捷键 ");
        QCOMPARE(setTranslateChord("ctrl+alt+k"), title + QStringLiteral("Ctrl+Alt+K"));
        QCOMPARE(boxes.boxes().size(), 1);
        const QString said = boxes.boxes().first().text;
        QVERIFY2(said.contains(QStringLiteral("已用于截图识别")), qPrintable(said));
        QVERIFY(ini::getValue(ini::iniData.translateChord).isEmpty());

        QCOMPARE(setTranslateChord("ctrl+alt+t"), title + QStringLiteral("Ctrl+Alt+T"));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(ini::getValue(ini::iniData.translateChord), QStringLiteral("Ctrl+Alt+T"));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+K"));

        m_window.reset();
        ini::init(); // read back from the file, as a new start does
        QVERIFY(startWindow());
        QCOMPARE(testSupport::widget<QLabel>(m_window.get(), "translateChordLabel")->text(),
                 QStringLiteral("Ctrl+Alt+T"));

        auto* result = testSupport::widget<QPlainTextEdit>(m_window.get(), "result");
        result->clear();
        {
            DragPlayer player(dragScript(dragged));
            QVERIFY(testSupport::pressKeys({QStringLiteral("ctrl+alt+t")}));
            // The flow's own event loops run inside this wait.
            QTRY_VERIFY_WITH_TIMEOUT(findOverlay() && findOverlay()->state() ==
                                                          TranslationOverlay::State::translated,
                                     120000);
        }
        QCOMPARE(findOverlay()->boxGeometry(), dragged);
        QCOMPARE(result->toPlainText(), chinese);
        QVERIFY(boxes.boxes().size() == 1);
    }
};

VELDRA_TEST_MAIN_WITH(CaptureTranslateTest, ini::init)
#include "tst_captureTranslate.moc"
