// The local cost of translation: joining recognised lines into paragraphs,
// and one translation of a screenful of text against fakes on 127.0.0.1 that
// answer at once, straight to a service and after falling past one that
// refuses (Google answering 429 in both its forms).
#include "bench/medianTime.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/closedServices.h"
#include "tests/support/fakeService.h"
#include "translation/chain.h"
#include "translation/lingoRelay.h"
#include "translation/paragraphs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int runs = 7;

double timed(const std::function<void()>& step) {
    return bench::medianMs(runs, step);
}

// Repeats six lines in turn, the last of them empty, so a blank line follows every five lines of
// text: 60 lines hold ten blank ones.
QStringList screenLines(int count) {
    const QStringList sample{
        QStringLiteral("Settings are saved to the configuration file when the window"),
        QStringLiteral("closes, and read again at the next start of the program."),
        QStringLiteral("今天天气很好，我们去公园散步。打开 Settings 菜单，选择"),
        QStringLiteral("Language 选项，点击 OK 按钮保存设置。"),
        QStringLiteral("- press the button and drag a rectangle over the screen"),
        QString(),
    };
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << sample.at(i % sample.size());
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    // Every translation service on 127.0.0.1: nothing leaves the machine.
    testSupport::closeTranslationServices();
    QCoreApplication app(argc, argv);
    http::setUp();

    const QStringList many = screenLines(20000);
    // Declared outside the step so that the count is at hand after the timing; each run assigns it
    // anew.
    QStringList joined;
    const double joinMs = timed([&] { joined = translation::paragraphs(many); });
    std::printf("paragraphs: %d lines into %d paragraphs  %.2f ms\n", int(many.size()),
                int(joined.size()), joinMs);

    // Both fakes live until the end of main(), since the three measurements below share them;
    // use() comes before the first translation.
    testSupport::FakeServices services;
    testSupport::FakeTranslator gtx;
    services.use();
    gtx.use();
    const QString text = screenLines(60).join(QLatin1Char('\n'));
    auto translateOnce = [&](ids::TranslationService service) {
        // Cleared ahead of each translation, so that no run starts from what an earlier one left
        // there; the clearing is within the time measured.
        translation::skipWindow().clear();
        const lingoRelay::Outcome outcome =
            lingoRelay::translate(text, ids::Language::en, ids::Language::zh, service);
        // A failed run still goes into the median. As timed() is evaluated as an argument of
        // printf, this line comes out above the row it belongs to.
        if (!outcome.ok)
            std::printf("  failed: %s\n", qUtf8Printable(outcome.cause));
    };
    // The 60 repeats the count passed to screenLines() above; change both together.
    std::printf("one translation of %d characters (%d lines), median of %d:\n", int(text.size()),
                60, runs);
    std::printf("  微软翻译 chosen by name:           %.1f ms\n",
                timed([&] { translateOnce(ids::TranslationService::microsoft); }));
    std::printf("  自动, Google answers:              %.1f ms\n",
                timed([&] { translateOnce(ids::TranslationService::automatic); }));
    // Set only after the two rows above are measured, as the modes stay for the rest of the run;
    // the request itself is the same as in the second row.
    services.setMode(testSupport::FakeServices::Service::GoogleDict,
                     testSupport::FakeServices::Mode::RateLimited);
    gtx.setMode(testSupport::FakeTranslator::Mode::RateLimited);
    std::printf("  自动, Google 429 twice, then 微软翻译: %.1f ms\n",
                timed([&] { translateOnce(ids::TranslationService::automatic); }));
    return 0;
}
