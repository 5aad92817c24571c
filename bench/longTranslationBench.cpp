// How long a very long translation holds the window: the event loop's
// longest gap while 100,000 characters are translated into the main window
// (翻译, against fakes on 127.0.0.1 that answer at once) and while the same
// text is laid out in a 截图翻译 overlay, a paragraph a sentence. English
// and Chinese, in lines of a screen's width and as one line. A responsive
// window keeps every gap within a few frames.
#include "app/moduleSetUp.h"
#include "overlay/translationOverlay.h"
#include "settings/ini.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/closedServices.h"
#include "ui/mainPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int characters = 100000;

QString longText(const QString& sentence, bool lines) {
    QString text;
    int sentences = 0;
    while (text.size() < characters)
        text += sentence + (lines && ++sentences % 5 == 0 ? QStringLiteral("\n") : QString());
    return text.left(characters);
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
    while (!done() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 end = clock.elapsed() + 200;
    while (clock.elapsed() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return std::max(longest, clock.elapsed() - last);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(folder, home.path().toLocal8Bit());
    // Every translation service on 127.0.0.1: nothing leaves the machine.
    testSupport::closeTranslationServices();
    ini::init();
    setUpModules();
    QApplication app(argc, argv);
    testSupport::FakeServices services;
    testSupport::FakeTranslator gtx;
    services.use();
    gtx.use();

    App window;
    window.show();
    auto* upper = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    auto* lower = window.findChild<QPlainTextEdit*>(QStringLiteral("result"));
    auto* translator = window.findChild<QComboBox*>(QStringLiteral("translator"));
    translator->setCurrentIndex(translator->findText(QStringLiteral("微软翻译")));

    const QString english = QStringLiteral(
        "Settings are saved to the configuration file when the window closes, and read "
        "again at the next start of the program. ");
    const QString chinese =
        QStringLiteral("设置会在窗口关闭时保存到配置文件，并在程序下次启动时重新读取。");
    std::printf("%d characters; the event loop's longest gap, ms:\n", characters);
    std::printf("  %-22s %10s %10s\n", "text", "翻译", "截图翻译");
    const struct {
        const char* name;
        QString sentence;
        bool lines;
    } cases[] = {{"English, in lines", english, true},
                 {"English, one line", english, false},
                 {"Chinese, in lines", chinese, true},
                 {"Chinese, one line", chinese, false}};
    for (const auto& c : cases) {
        const QString text = longText(c.sentence, c.lines);
        upper->setPlainText(text);
        lower->clear();
        QCoreApplication::processEvents();
        const qint64 windowGap = longestGap(
            [&] { window.findChild<QPushButton*>(QStringLiteral("translate"))->click(); },
            [&] { return lower->document()->characterCount() > characters / 2; });

        // As 截图翻译 hands it over: a paragraph a sentence.
        const QString stop = c.sentence.right(2).trimmed();
        QStringList paragraphs = text.split(stop, Qt::SkipEmptyParts);
        QStringList translated;
        for (const QString& p : paragraphs)
            translated << p.toUpper();
        auto* overlay = new overlay::TranslationOverlay(QRect(100, 100, 600, 120), QImage());
        overlay->present();
        overlay->setOriginal(paragraphs);
        QCoreApplication::processEvents();
        bool shown = false;
        const qint64 overlayGap = longestGap(
            [&] {
                overlay->setTranslation(translated);
                shown = true;
            },
            [&] { return shown; });
        overlay->close();
        std::printf("  %-22s %10lld %10lld\n", c.name, static_cast<long long>(windowGap),
                    static_cast<long long>(overlayGap));
    }
    return 0;
}
