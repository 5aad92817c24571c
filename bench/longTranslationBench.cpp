// How long a very long text holds the window: the event loop's longest gap,
// in ms, along the whole path a user takes with 100,000 characters. The text
// pasted into the upper area, recognised there (截图识别 with the capture
// library's test double and 百度OCR against a fake on 127.0.0.1: history
// entry, thumbnail and clipboard included), 翻译 with 自动 (the chain's
// pieces, the language detection, the answer made safe, the history entry's
// translation, the status bar), the same with the history window open on
// that entry, Ctrl+Z in both text areas, and 截图翻译 to its overlay. Five
// shapes of text. A responsive window keeps every gap within a few frames.
//
// Built beside the tests, whose capture library it loads. Run it on a
// display: scripts/bench.sh --on-display, or ownDisplay.sh 1920x1080x24
// build/tests/longTranslationBench [shape...].
#include "app/moduleSetUp.h"
#include "overlay/translationOverlay.h"
#include "settings/historyLog.h"
#include "settings/historyStore.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/closedServices.h"
#include "tests/support/messageBoxWatcher.h"
#include "ui/mainPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int characters = 100000;

QString repeated(const QString& piece, int every, const QString& between) {
    QString text;
    int count = 0;
    while (text.size() < characters) {
        text += piece;
        if (every > 0 && ++count % every == 0)
            text += between;
    }
    return text.left(characters);
}

struct Shape {
    const char* name;
    QString text;
};

QList<Shape> shapes() {
    const QString english = QStringLiteral(
        "Settings are saved to the configuration file when the window closes, and read "
        "again at the next start of the program. ");
    const QString chinese =
        QStringLiteral("设置会在窗口关闭时保存到配置文件，并在程序下次启动时重新读取。");
    const QString mixed = QStringLiteral("Save 保存 the file ファイル файл 파일 ملف.\n");
    return {{"English, one paragraph", repeated(english, 0, {})},
            {"English, short lines", repeated(QStringLiteral("Settings are saved.\n"), 0, {})},
            {"Chinese, no spaces", repeated(chinese, 0, {})},
            {"one 100,000-letter word", repeated(QStringLiteral("abcdefghij"), 0, {})},
            {"mixed scripts, lines", repeated(mixed, 0, {})}};
}

QString said() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(w))
            return window->statusBar()->currentMessage();
    return {};
}

// The longest time the event loop went without turning from `start` until
// `done` and a moment after (the paint that shows it), in ms; a timer ticks
// every 5 ms to see.
qint64 longestGap(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    QTimer::singleShot(0, start);
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!done())
        std::fprintf(stderr, "  (not done after 60 s: %s)\n", qUtf8Printable(said()));
    const qint64 end = clock.elapsed() + 300;
    while (clock.elapsed() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return std::max(longest, clock.elapsed() - last);
}

template <typename T>
T* child(QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

overlay::TranslationOverlay* shownOverlay() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<overlay::TranslationOverlay*>(w); o && o->isVisible())
            return o;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(folder, home.path().toLocal8Bit());
    // Every service on 127.0.0.1: nothing leaves the machine.
    testSupport::closeTranslationServices();
    qputenv("VELDRA_FAKE_PICTURE", "400x200");
    qputenv("VELDRA_FAKE_REGION", "200,200,400,200");
    ini::init();
    QApplication app(argc, argv);
    testSupport::FakeServices services;
    testSupport::FakeTranslator gtx;
    testSupport::FakeBaidu baidu;
    services.use();
    gtx.use();
    baidu.useInDeployment();
    setUpModules();

    testSupport::MessageBoxWatcher boxes; // a box would hold the loop: told, not waited on
    App window;
    window.show();
    auto* upper = child<QPlainTextEdit>(window, "text");
    auto* lower = child<QPlainTextEdit>(window, "result");
    auto* engine = child<QComboBox>(window, "engine");
    auto* recognize = child<QPushButton>(window, "recognize");
    auto* translate = child<QPushButton>(window, "translate");
    child<QCheckBox>(window, "copyResult")->setChecked(true);
    engine->setCurrentIndex(engine->findText(QStringLiteral("百度OCR")));
    const auto idle = [&] { return recognize->isEnabled(); };
    const auto captures = [] { return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS"); };

    QStringList wanted;
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    const char* columns[] = {"粘贴",      "截图识别", "翻译",    "打开历史",
                             "翻译+历史", "撤销",     "截图翻译"};
    std::printf("%d characters; the event loop's longest gap, ms:\n", characters);
    std::printf("  %-26s", "text");
    for (const char* c : columns)
        std::printf(" %9s", c);
    std::printf("\n");
    const auto run = [&](const char* name, const QString& text) {
        QList<qint64> gaps;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        upper->clear();
        lower->clear();
        QApplication::clipboard()->setText(text);
        upper->setFocus();
        gaps << longestGap([&] { upper->paste(); },
                           [&] { return upper->document()->characterCount() > characters; });

        // Recognised over the pasted text: Ctrl+Z brings that back below.
        baidu.answerLines(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        int before = captures();
        gaps << longestGap([&] { window.startRecognition(); },
                           [&] { return captures() > before && idle(); });

        gaps << longestGap([&] { translate->click(); },
                           [&] { return idle() && lower->document()->characterCount() > 1000; });

        gaps << longestGap([&] { window.showHistory(); }, [] { return true; });
        lower->clear();
        gaps << longestGap([&] { translate->click(); },
                           [&] { return idle() && lower->document()->characterCount() > 1000; });

        gaps << longestGap(
            [&] {
                upper->setFocus();
                QTest::keyClick(upper, Qt::Key_Z, Qt::ControlModifier);
            },
            [] { return true; });

        // With the history window still open.
        before = captures();
        gaps << longestGap([&] { window.startCaptureTranslate(); },
                           [&] { return captures() > before && idle() && shownOverlay(); });
        if (overlay::TranslationOverlay* o = shownOverlay())
            o->close();

        for (const auto& box : boxes.boxes())
            std::fprintf(stderr, "  box %s: %s\n", qUtf8Printable(box.title),
                         qUtf8Printable(box.text.left(300)));
        boxes.clear();
        std::printf("  %-26s", name);
        for (const qint64 gap : gaps)
            std::printf(" %9lld", static_cast<long long>(gap));
        std::printf("\n");
        std::fflush(stdout);
    };
    for (const Shape& shape : shapes())
        if (wanted.isEmpty() || wanted.contains(QString::fromLatin1(shape.name)))
            run(shape.name, shape.text);

    // A history at its usual limit, each entry with its thumbnail.
    if (wanted.isEmpty() || wanted.contains(QStringLiteral("history"))) {
        history::Store store(history::defaultPath());
        QImage region(400, 200, QImage::Format_RGB32);
        region.fill(Qt::white);
        history::Entry entry;
        entry.engine = QStringLiteral("百度OCR");
        entry.language = QStringLiteral("中英文混合");
        entry.thumbnail = history::thumbnailOf(region);
        for (int i = store.count(); i < history::defaultLimit; ++i) {
            entry.time = QDateTime::currentDateTime();
            entry.text = QStringLiteral("Entry %1: a line or two of recognised text.").arg(i);
            store.add(entry, history::defaultLimit);
        }
        run("English, 1000 in history", shapes().first().text);
    }
    return 0;
}
