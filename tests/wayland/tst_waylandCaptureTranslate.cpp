// 截图翻译 with the real program in the headless sway session: Veldra runs
// as a person starts it (Qt on wayland, and on xcb through XWayland), a second
// start asks it for 截图翻译, the compositor's virtual pointer (or xdotool)
// drags over English text on the wallpaper, the offline reader reads it and a
// fake translation service on 127.0.0.1 answers. What the overlay shows is
// read back from the compositor's own screenshot with our own offline reader.
#include "engines/offlineEngine.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/wayland/waylandSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

using testSupport::FakeTranslator;

namespace {

const QString build = QStringLiteral(VELDRA_BUILD_DIR);
const QString pointerProgram = QStringLiteral(VELDRA_CAPTURE_RUN_DIR "/virtualPointer");
const QString sessionScript = QStringLiteral(VELDRA_WAYLAND_SESSION);

const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog.");
const QString chinese = QStringLiteral("敏捷的棕色狐狸跳过了懒狗。");
// In the output's device pixels, as the wallpaper has them.
const QSize outputSize(1280, 800);
const QColor wallpaperColour(90, 110, 130);
const QRect textArea(100, 100, 900, 120); // where the English is
const QRect dragged(110, 110, 860, 100);  // the region dragged over
const QPoint plainSpot(60, 700);          // nothing but wallpaper
// Wallpaper right of the overlay's bar, under the box (the bar is narrower
// than the box also at scale 2).
const QPoint besideBar(930, 225);

QImage wallpaper() {
    QImage picture(outputSize, QImage::Format_RGB32);
    picture.fill(wallpaperColour);
    QPainter painter(&picture);
    painter.fillRect(textArea, Qt::white);
    painter.drawImage(
        textArea.topLeft(),
        testSupport::textPicture({english}, testSupport::latinFont, 22, textArea.width()));
    return picture;
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// How many of `wanted`'s characters `got` has, in any order.
double share(const QString& wanted, const QString& got) {
    int found = 0;
    for (const QChar c : wanted)
        found += got.contains(c);
    return double(found) / wanted.size();
}

// The share of the area's pixels that differ from `expected`'s by more
// than a level or two.
double changed(const QImage& shot, const QImage& expected, const QRect& area) {
    int differ = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differ += distance(shot.pixelColor(x, y), expected.pixelColor(x, y)) > 2;
    return double(differ) / (area.width() * area.height());
}

// Copies the program as installed (bin/, lib/veldra/, share/veldra/ppocr/)
// from the build tree to `to`.
bool installProgram(const waylandSession::Folder& folder, const QString& to) {
    bool ok =
        folder.install(build + QStringLiteral("/bin/veldra"), to + QStringLiteral("/bin/veldra")) &&
        folder.install(build + QStringLiteral("/bin/libcapture.so"),
                       to + QStringLiteral("/bin/libcapture.so"));
    for (const char* tree : {"lib/veldra", "share/veldra/ppocr"}) {
        const QDir from(build + QLatin1Char('/') + QLatin1String(tree));
        for (const QString& name : from.entryList(QDir::Files))
            ok = ok &&
                 folder.install(from.filePath(name), to + QLatin1Char('/') + QLatin1String(tree) +
                                                         QLatin1Char('/') + name);
    }
    return ok;
}

// Whether the program's main window is mapped: sway's tree holds only
// mapped windows. It may not be "visible" there: the full-screen overlay,
// which comes up as soon as the region is chosen, may already cover it.
bool hasMapped(const QJsonObject& node) {
    if (node.value(QStringLiteral("name")).toString().startsWith(QLatin1String("Veldra V")))
        return true;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (hasMapped(child.toObject()))
                return true;
    return false;
}

} // namespace

class WaylandCaptureTranslateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTranslator> m_translator;

    // Polls the screenshot until `done` holds for it, within `limitMs`;
    // the last screenshot.
    static QImage shotWhen(const waylandSession::Session& session,
                           const std::function<bool(const QImage&)>& done, int limitMs) {
        QElapsedTimer clock;
        clock.start();
        QImage shot;
        do {
            shot = session.screenshot();
            if (!shot.isNull() && done(shot))
                break;
            QTest::qWait(200);
        } while (clock.elapsed() < limitMs);
        return shot;
    }

    // What our own offline reader reads in the region.
    static QString readBack(const QImage& shot) {
        try {
            return joinLines(offlineEngine::read(shot.copy(dragged), ids::Language::zh));
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"sway", "Xwayland", "grim", "wtype", "xdotool", "swaymsg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                                     {QStringLiteral("/usr/bin")})
                          .isEmpty(),
                     tool);
        m_translator = std::make_unique<FakeTranslator>();
        m_translator->answerWith(chinese);
        offlineEngine::preload(ids::Language::zh);
    }
    void cleanupTestCase() { m_translator.reset(); }

    // A session each, in which the program translates the English, Esc
    // closes the overlay, and (with `failing`) a failing service's cause is
    // shown in the overlay of a second 截图翻译.
    void captureTranslate_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("failing");
        QTest::newRow("wayland") << "wayland" << 1 << true;
        QTest::newRow("wayland, output scale 2") << "wayland" << 2 << false;
        QTest::newRow("xcb on XWayland") << "xcb" << 1 << false;
    }
    void captureTranslate() {
        QFETCH(QString, platform);
        QFETCH(int, scale);
        QFETCH(bool, failing);
        m_translator->setMode(FakeTranslator::Mode::Translate);
        const int requestsBefore = int(m_translator->requests().size());

        waylandSession::Folder folder;
        QVERIFY(folder.isValid());
        const QString app = folder.filePath(QStringLiteral("app"));
        QVERIFY(installProgram(folder, app));
        QVERIFY(folder.installInBin(pointerProgram));
        QVERIFY(folder.install(testSupport::FakeService::caBundlePath(),
                               folder.filePath(QStringLiteral("ca.pem"))));
        const QImage desktop = wallpaper();
        const QString wallpaperFile = folder.save(desktop, QStringLiteral("wallpaper.png"));
        QVERIFY(!wallpaperFile.isEmpty());

        waylandSession::Session session;
        const QString failure =
            session.start(sessionScript, folder, {QString::number(scale), wallpaperFile});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // A first start's settings: the offline engine, English read and
        // translated into Chinese, by whichever service answers.
        {
            QSettings settings(session.home() + QStringLiteral("/.config/veldra/data.bin"),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("engine"), ids::labelOf(ids::Engine::offline));
            settings.setValue(QStringLiteral("language"), QStringLiteral("英文"));
            settings.setValue(QStringLiteral("direction"), QStringLiteral("英文→中文"));
        }
        QVERIFY(session.giveToUser(session.home()));

        // Every service but the fake points at a closed local port.
        QStringList veldra{QStringLiteral("QT_QPA_PLATFORM=") + platform,
                           QStringLiteral("LD_LIBRARY_PATH=") + app + QStringLiteral("/lib/veldra"),
                           QStringLiteral("VELDRA_CA_BUNDLE=") +
                               folder.filePath(QStringLiteral("ca.pem")),
                           QStringLiteral("VELDRA_TRANSLATE_HOST=") + m_translator->host()};
        for (const char* host :
             {"VELDRA_GOOGLE_DICT_HOST", "VELDRA_MICROSOFT_TRANSLATE_HOST", "VELDRA_TRANSMART_HOST",
              "VELDRA_BAIDU_FANYI_HOST", "VELDRA_DEEPL_HOST"})
            veldra << QString::fromLatin1(host) + QStringLiteral("=127.0.0.1:1");
        veldra << app + QStringLiteral("/bin/veldra");

        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(running, veldra);
        QVERIFY(running.waitForStarted());
        const auto stopRunning = qScopeGuard([&] {
            running.terminate();
            if (!running.waitForFinished(10000)) {
                running.kill();
                running.waitForFinished(3000);
            }
        });
        auto mainWindowShown = [&] {
            return QTest::qWaitFor(
                [&] {
                    return hasMapped(
                        QJsonDocument::fromJson(
                            session.output({QStringLiteral("swaymsg"), QStringLiteral("-t"),
                                            QStringLiteral("get_tree")}))
                            .object());
                },
                60000);
        };
        QVERIFY2(mainWindowShown(), "the main window did not come up");

        // The main window comes back once the region is chosen. sway floats
        // it in the corner when it maps; an X window mapped again stays the
        // same window to sway, which then tiles it over the whole output.
        auto keepMainWindowAside = [&] {
            const bool back = mainWindowShown();
            return back && session.run({QStringLiteral("swaymsg"),
                                        QStringLiteral("[title=\"^Veldra V\"] floating enable, "
                                                       "move position %1 0")
                                            .arg(outputSize.width() / scale - 100)}) == 0;
        };

        // 截图翻译 from a second start, and the drag once the capture's
        // frozen, dimmed screen is up.
        auto captureTranslate = [&] {
            if (session.run(veldra + QStringList{QStringLiteral("--capture-translate")}) != 0)
                return false;
            const QImage shot = shotWhen(
                session,
                [](const QImage& s) {
                    return distance(s.pixelColor(plainSpot), wallpaperColour) >= 10;
                },
                60000);
            if (distance(shot.pixelColor(plainSpot), wallpaperColour) < 10)
                return false;
            // Logical pixels; halves reach the odd device pixels at scale 2.
            auto at = [&](int device) { return QString::number(device / double(scale)); };
            const QString steps =
                platform == QLatin1String("wayland")
                    ? QStringLiteral("%1/virtualPointer %2 %3 ")
                              .arg(folder.bin())
                              .arg(outputSize.width() / scale)
                              .arg(outputSize.height() / scale) +
                          QStringLiteral("move %1 %2 down move %3 %4 move %5 %6 up")
                    : QStringLiteral("xdotool mousemove %1 %2 mousedown 1 mousemove %3 %4 "
                                     "mousemove %5 %6 mouseup 1");
            const QStringList drag =
                steps
                    .arg(at(dragged.left()), at(dragged.top()), at(dragged.center().x()),
                         at(dragged.center().y()), at(dragged.right()), at(dragged.bottom()))
                    .split(QLatin1Char(' '));
            return session.run(drag) == 0 && keepMainWindowAside();
        };
        // wtype's keyboard needs a moment before its keys count.
        const QStringList escape =
            (platform == QLatin1String("wayland") ? QStringLiteral("wtype -s 200 -k Escape")
                                                  : QStringLiteral("xdotool key Escape"))
                .split(QLatin1Char(' '));
        // Esc closes the overlay: the wallpaper's English is back in sight.
        auto closedByEscape = [&] {
            if (session.run(escape) != 0)
                return false;
            const QImage shot = shotWhen(
                session, [&](const QImage& s) { return changed(s, desktop, dragged) < 0.01; },
                10000);
            return changed(shot, desktop, dragged) < 0.01;
        };

        QVERIFY(captureTranslate());
        QString seen;
        QImage shot = shotWhen(
            session,
            [&](const QImage& s) {
                seen = readBack(s);
                return share(chinese, seen) >= 0.8;
            },
            120000);
        QVERIFY2(share(chinese, seen) >= 0.8, qPrintable(seen));
        QVERIFY2(!seen.contains(QLatin1String("fox")), qPrintable(seen));
        // Around the box the desktop stays in sight, never black: also in
        // the corner the bar leaves under the box, inside a placed window.
        for (const QPoint& spot : {plainSpot, besideBar})
            QVERIFY2(distance(shot.pixelColor(spot), wallpaperColour) <= 40,
                     qPrintable(shot.pixelColor(spot).name()));
        // The service got what the offline reader read from the wallpaper.
        const QList<FakeTranslator::Request> requests = m_translator->requests();
        QVERIFY(requests.size() > requestsBefore);
        QVERIFY2(requests.last().text.contains(QLatin1String("quick brown fox jumps"),
                                               Qt::CaseInsensitive),
                 qPrintable(requests.last().text));
        QVERIFY(closedByEscape());
        QVERIFY2(running.state() == QProcess::Running, "Veldra ended");

        if (!failing)
            return;
        m_translator->setMode(FakeTranslator::Mode::ServerError);
        QVERIFY(captureTranslate());
        const QString said = QStringLiteral("翻译失败");
        shot = shotWhen(
            session,
            [&](const QImage& s) {
                seen = readBack(s);
                return share(said, seen) >= 0.75 && seen.contains(QLatin1String("500"));
            },
            120000);
        QVERIFY2(share(said, seen) >= 0.75 && seen.contains(QLatin1String("500")),
                 qPrintable(seen));
        QVERIFY(closedByEscape());
        QVERIFY2(running.state() == QProcess::Running, "Veldra ended");
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(WaylandCaptureTranslateTest, noSetUp)
#include "tst_waylandCaptureTranslate.moc"
