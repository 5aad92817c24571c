// The local cost of one online recognition of a 1920 x 1080 screenshot:
// everything but the service's own work, against a fake of the Tencent
// service (the one that signs its requests) on 127.0.0.1 that answers at once.
#include "app/moduleSetUp.h"
#include "bench/medianTime.h"
#include "core/failureReport.h"
#include "engines/signedReader.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "recognizer/screenshot.h"
#include "tests/support/fakeService.h"
#include "tests/support/textPicture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A successful answer with two items, one Chinese and one Latin, so the client's parser has real
// lines to produce. Its small size keeps the download a minor part of the request.
const QByteArray tencentAnswer = R"({"ret":0,"msg":"ok","data":{"angle":"0","item_list":[)"
                                 R"({"itemstring":"第一行","itemcoord":[],"words":[]},)"
                                 R"({"itemstring":"second line","itemcoord":[],"words":[]}]}})";

const int runs = 7;

// Gives every step the same number of runs. A step must therefore be repeatable, and what it
// assigns to captured variables is the result of its last run.
double timed(const std::function<void()>& step) {
    return bench::medianMs(runs, step);
}

// Dense text matters here: a blank picture would compress to very little and make the file,
// base64, signing and upload steps look cheaper than they are.
QImage screenshot() {
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << (i % 2 ? QStringLiteral("Settings saved to the configuration file; press the "
                                         "button and drag a rectangle over the screen.")
                        : QStringLiteral("今天天气很好，我们去公园散步。打开 Settings 菜单，选择 "
                                         "Language 选项，点击 OK 按钮保存设置。"));
    // The constructor leaves the pixels uninitialised, so the fill has to come before any drawing.
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor(236, 240, 244));
    QPainter painter(&picture);
    painter.fillRect(0, 0, 1920, 40, QColor(40, 44, 52));
    // Starts below the 40 pixel bar; whatever reaches past the picture's edges is clipped, so the
    // size stays 1920 x 1080.
    painter.drawImage(120, 60, testSupport::textPicture(lines, testSupport::chineseFont, 16));
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testSupport::FakeService tencent(testSupport::FakeService::Scheme::Https);
    // Reads the body itself: Debian's shared httplib refuses form bodies over
    // 8 KB with 413 before an ordinary handler would see them.
    tencent.server().Post(
        "/fcgi-bin/ocr/ocr_generalocr",
        [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
            std::string body;
            // The body is received to its end and then dropped, so the client pays for the full
            // upload. Returning true asks httplib for the next piece; false would abort the
            // request.
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            res.set_content(tencentAnswer.toStdString(), "application/json");
        });
    tencent.start();
    // The environment is filled before the modules are set up and before any request. The id and
    // key match those passed directly to the signing and request steps below.
    qputenv("VELDRA_CA_BUNDLE", testSupport::FakeService::caBundlePath().toLocal8Bit());
    qputenv("VELDRA_TENCENT_HOST", tencent.host().toUtf8());
    qputenv("VELDRA_TENCENT_APP_ID", "2107000000");
    qputenv("VELDRA_TENCENT_APP_KEY", "bench-key");
    setUpModules();
    QGuiApplication app(argc, argv);

    const QImage picture = screenshot();
    QByteArray bytes, image;
    signedReader::FormData form;
    // The steps depend on this order: the saved file is what the next two open, its bytes feed
    // base64, and the base64 text goes into the form and the request.
    const double save = timed([&] { recognizer::saveScreenshot(picture); });
    const double measure = timed([] { recognizer::measureScreenshot(); });
    const double read =
        timed([&] { bytes = recognizer::getFileContent(recognizer::screenshotPath()); });
    // Three bytes become four characters, so a 300 kB file turns into 400 kB of text to sign and
    // send.
    const double base64 = timed([&] { image = bytes.toBase64(); });
    // The time stamp and nonce are fixed, so each run signs identical input. This form serves the
    // signing step alone; the request below gets the same values as arguments.
    form = {{QStringLiteral("app_id"), QStringLiteral("2107000000")},
            {QStringLiteral("time_stamp"), QStringLiteral("1700000000")},
            {QStringLiteral("nonce_str"), QStringLiteral("fa577ce340859f9fe")},
            {QStringLiteral("image"), QString::fromLatin1(image)}};
    const double sign =
        timed([&] { signedReader::GetAccessToken(form, QStringLiteral("bench-key")); });
    // Includes signing again, so this row overlaps the one above and the two should not be added
    // together.
    const double exchange = timed([&] {
        signedReader::RecogniseGeneral(QStringLiteral("2107000000"), 1700000000,
                                       QStringLiteral("fa577ce340859f9fe"),
                                       QString::fromLatin1(image), QStringLiteral("bench-key"));
    });
    // Clears away the file left by the separate steps before the whole recognition is timed.
    recognizer::removeScreenshot();

    // Starts again from the picture in memory and repeats the work of the steps above, so it is a
    // check on their total, not a further cost.
    const double tencentWhole = timed([&] {
        recognizer::recognizePicture(stderrReport(), picture, ids::Engine::tencent,
                                     ids::Language::zhEn);
    });

    // Sizes come from the last run and are rounded down to whole units of 1024 bytes; the casts
    // match the %lld format.
    std::printf("1920x1080 screenshot: JPEG %lld kB, base64 %lld kB\n",
                static_cast<long long>(bytes.size() / 1024),
                static_cast<long long>(image.size() / 1024));
    std::printf("  %-44s %8.2f ms\n", "JPEG save", save);
    std::printf("  %-44s %8.2f ms\n", "measurement (open, read size)", measure);
    std::printf("  %-44s %8.2f ms\n", "reading the file", read);
    std::printf("  %-44s %8.2f ms\n", "base64", base64);
    std::printf("  %-44s %8.2f ms\n", "signing (MD5 over the form)", sign);
    std::printf("  %-44s %8.2f ms\n", "Tencent request: sign, encode, TLS, parse", exchange);
    std::printf("  %-44s %8.2f ms\n", "whole, Tencent (save to parsed lines)", tencentWhole);
    std::printf("median of %d; the fake service on 127.0.0.1 answers at once over HTTPS.\n", runs);
    return 0;
}
