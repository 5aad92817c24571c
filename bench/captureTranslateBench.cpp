// 截图翻译 from the region chosen to the translation shown, in its three
// parts: recognition of a fixed rendered picture with the offline reader,
// translation of its paragraphs against a fake service on 127.0.0.1 that
// answers at once, and layout (the overlay built, fitted, shown and painted
// with the translation). Medians over N runs (argv[1], default 9); the first
// recognition, which loads the model, is left out and printed apart.
#include "app/moduleSetUp.h"
#include "core/failureReport.h"
#include "engines/offlineEngine.h"
#include "overlay/translationOverlay.h"
#include "recognizer/ocr.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/closedServices.h"
#include "tests/support/textPicture.h"
#include "translation/chain.h"
#include "translation/lingoRelay.h"
#include "translation/paragraphs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QStringList text{
    QStringLiteral("Settings are saved to the configuration file when the"),
    QStringLiteral("window closes, and read again at the next start."),
    QStringLiteral("Press the button and drag a rectangle over the screen;"),
    QStringLiteral("the recognised lines come back to the main window."),
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` holds; false after 10 seconds.
bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // X events alone might not come
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class Quiet : public FailureReport {
public:
    void report(Kind, const QString&, const QString& text) override {
        std::fprintf(stderr, "  %s\n", qUtf8Printable(text));
    }
};

} // namespace

int main(int argc, char** argv) {
    // Every translation service on 127.0.0.1: nothing leaves the machine.
    testSupport::closeTranslationServices();
    setUpModules();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    // As the window translates by default: 自动, where Google answers first.
    testSupport::FakeServices services;
    testSupport::FakeTranslator gtx;
    services.use();
    gtx.use();
    const QImage picture = testSupport::textPicture(text, testSupport::latinFont, 18, 640);
    const QRect region(QPoint(200, 200), picture.size());
    Quiet report;

    auto recognise = [&] {
        return recognizer::recognize(report, picture, ids::Engine::offline, ids::Language::en);
    };
    QElapsedTimer clock;
    clock.start();
    recognizer::Recognition first = recognise();
    std::printf("first recognition, with the model load: %.1f ms\n", msSince(clock));
    if (!first.hasLines()) {
        std::printf("the offline reader read nothing: %s\n", qUtf8Printable(first.cause));
        return 1;
    }

    std::vector<double> recognition, translation, layout, total;
    int paragraphCount = 0;
    for (int i = 0; i < runs; ++i) {
        clock.restart();
        const recognizer::Recognition read = recognise();
        QStringList lines;
        for (const LineRecord& line : recognizer::lineList(read))
            lines << line.words;
        const QStringList paragraphs = translation::paragraphs(lines);
        recognition.push_back(msSince(clock));
        paragraphCount = int(paragraphs.size());

        clock.restart();
        translation::skipWindow().clear();
        const lingoRelay::Outcome outcome = lingoRelay::translateParagraphs(
            paragraphs, ids::Language::en, ids::Language::zh, ids::TranslationService::automatic);
        translation.push_back(msSince(clock));
        if (!outcome.ok) {
            std::printf("translation failed: %s\n", qUtf8Printable(outcome.cause));
            return 1;
        }

        clock.restart();
        QPointer<overlay::TranslationOverlay> overlay =
            new overlay::TranslationOverlay(region, picture);
        overlay->present();
        overlay->setOriginal(paragraphs);
        overlay->setTranslation(outcome.paragraphs);
        if (!spinUntil(
                [&] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); })) {
            std::printf("the overlay never showed\n");
            return 1;
        }
        overlay->repaint();
        layout.push_back(msSince(clock));
        total.push_back(recognition.back() + translation.back() + layout.back());

        overlay->close();
        spinUntil([&] { return !overlay; });
    }
    std::printf("%d lines read, %d paragraphs; medians of %d runs:\n", int(first.lines.size()),
                paragraphCount, runs);
    std::printf("  recognition (离线OCR, %dx%d)  %8.1f ms\n", picture.width(), picture.height(),
                median(recognition));
    std::printf("  translation (fake, no delay)  %8.1f ms\n", median(translation));
    std::printf("  layout (overlay shown)        %8.1f ms\n", median(layout));
    std::printf("  total                         %8.1f ms\n", median(total));
    return 0;
}
