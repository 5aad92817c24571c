#include "recognizer/ocr.h"

#include "core/failureReport.h"
#include "core/safeText.h"
#include "engines/baiduClient.h"
#include "engines/codeReader.h"
#include "engines/offlineEngine.h"
#include "engines/signedReader.h"
#include "engines/tesseractReader.h"
#include "engines/uploadReader.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/pictureInput.h"
#include "recognizer/regionCapture.h"
#include "recognizer/screenshot.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace recognizer {

namespace {

const QString detectDirection = QStringLiteral("detect_direction");
const QString languageType = QStringLiteral("language_type");

// Lives as long as the process; language_type keeps the code the last Baidu
// branch stored, and the small-picture Sogou fallback sends it as it stands.
http::Fields options;
std::unique_ptr<BaiduClient> baiduClient;

// Sogou refuses small pictures; those go to Baidu.
constexpr int sogouMinimumSide = 50;

QString causeLine(const QString& cause) {
    return QStringLiteral("\n原因：") + cause;
}

QString causeOf(const std::exception& e) {
    return QString::fromStdString(e.what());
}

void warn(FailureReport& report, const QString& title, const QString& text) {
    report.report(FailureReport::Kind::warning, title, text);
}

void warnSaveRead(FailureReport& report, const QString& cause) {
    warn(report, QStringLiteral("警告"),
         QStringLiteral("截图临时文件保存、读取失败。如遇安全管家拦截，请务必点击“允许修改”") +
             causeLine(cause));
}

void setOption(const QString& name, const QString& value) {
    for (auto& option : options)
        if (option.first == name) {
            option.second = value;
            return;
        }
    options.append({name, value});
}

LineList baiduGeneral(const QByteArray& picture) {
    if (!baiduClient)
        throw std::logic_error("recognizer::setUp() has not run");
    return baiduClient->generalBasic(picture, options);
}

// What a branch has to work with once the picture is saved and measured, and
// which engine it handed the picture to.
struct Screenshot {
    QSize size;
    QByteArray bytes; // read back before measuring, for Baidu only
    // Nothing for a label ocr() was given that names no recognition language:
    // only the engines that read the language fail for that.
    std::optional<ids::Language> language;
    QImage picture; // the captured pixels, for the offline engine
    FailureReport* report = nullptr;
    ids::Engine engine = ids::Engine::offline;
    bool leftMachine = false;
};

ids::Language languageOf(const Screenshot& shot) {
    if (!shot.language)
        throw std::invalid_argument("识别语言不在语言表中");
    return *shot.language;
}

LineList readWithBaidu(Screenshot& shot) {
    // throws for a language Baidu does not read
    setOption(languageType, languageDic[ids::recognitionLabel(languageOf(shot))]);
    return baiduGeneral(shot.bytes);
}

LineList readWithSogou(Screenshot& shot) {
    if (shot.size.width() <= sogouMinimumSide || shot.size.height() <= sogouMinimumSide) {
        shot.engine = ids::Engine::baidu;
        return baiduGeneral(getFileContent(screenshotPath()));
    }
    return uploadReader::ocrSougou(screenshotPath(), *shot.report);
}

LineList readWithTencent(Screenshot&) {
    return signedReader::ocrTencent(screenshotPath());
}

// The captured pixels rather than the JPEG file, whose blur costs small text
// whole lines.
LineList readOffline(Screenshot& shot) {
    return offlineEngine::read(shot.picture, languageOf(shot));
}

LineList readWithTesseract(Screenshot& shot) {
    return offlineEngine::readWithTesseract(shot.picture, languageOf(shot));
}

LineList (*readerOf(ids::Engine engine))(Screenshot&) {
    switch (engine) {
    case ids::Engine::baidu:
        return readWithBaidu;
    case ids::Engine::sogou:
        return readWithSogou;
    case ids::Engine::tencent:
        return readWithTencent;
    case ids::Engine::offline:
        return readOffline;
    case ids::Engine::tesseract:
        break;
    }
    return readWithTesseract;
}

// The size rule is the online services' own: they refuse small pictures. The
// offline readers pad what they are given and read single lines down to
// about 8 pixels high.
bool refusesSmall(ids::Engine engine) {
    return ids::isOnline(engine);
}

// Nothing for a label ocr() was given that names no engine: that fails here,
// as any other failure of the recognition does.
LineList readWith(std::optional<ids::Engine> chosen, Screenshot& shot) {
    if (!chosen)
        throw std::invalid_argument("没有这个识别引擎");
    const ids::Engine engine = *chosen;
    shot.engine = engine;
    shot.leftMachine = ids::isOnline(engine);
    // Codes are read here, whatever the engine: none of them reads them.
    LineList text = readerOf(engine)(shot);
    for (LineRecord& line : text) { // an online engine's answer is outside text
        line.words = safeText::shown(line.words);
        for (TextCell& cell : line.cells)
            cell.text = safeText::shown(cell.text);
    }
    return codeReader::withCodes(codeReader::read(shot.picture), text);
}

Screenshot saved(FailureReport& report, const QImage& picture, std::optional<ids::Engine> engine,
                 std::optional<ids::Language> language) {
    Screenshot shot;
    shot.language = language;
    shot.picture = picture;
    shot.report = &report;
    shot.engine = engine.value_or(ids::Engine::baidu);
    saveScreenshot(picture);
    if (engine == ids::Engine::baidu)
        shot.bytes = getFileContent(screenshotPath());
    return shot;
}

} // namespace

void setUp() {
    const presets::Deployment& d = presets::deployment();
    baiduClient = std::make_unique<BaiduClient>(presets::appId(), presets::apiKey(),
                                                presets::secretKey(), d.baiduHost);
    options = {{detectDirection, QStringLiteral("true")},
               {languageType, QStringLiteral("CHN_ENG")}};
    removeStaleFolders();
}

namespace {

// The steps after the capture. Every exit fills `result`.
void recognizeShown(FailureReport& report, std::optional<ids::Engine> engine,
                    std::optional<ids::Language> language, Recognition& result) {
    Screenshot shot;
    try {
        shot = saved(report, result.picture, engine, language);
    } catch (const std::exception& e) {
        // What the save wrote stays until the next recognition overwrites it.
        result.cause = causeOf(e);
        warnSaveRead(report, result.cause);
        return;
    }

    // An offline failure has nothing to do with the network.
    const bool online = !engine || ids::isOnline(*engine);
    const QString failed =
        online ? QStringLiteral("1.网络连接失败") : QStringLiteral("离线识别失败");
    try {
        try {
            shot.size = measureScreenshot();
        } catch (const std::exception& e) {
            warnSaveRead(report, causeOf(e));
            throw;
        }
        if (online && isTooSmall(shot.size)) {
            removeScreenshot();
            result.tooSmall = true;
            return;
        }
        result.lines = readWith(engine, shot);
    } catch (const tesseractReader::MissingData& e) {
        // Not the network: the user has a package to install.
        result.cause = e.message();
        warn(report, QStringLiteral("警告"), e.message());
    } catch (const core::Stopped& e) {
        // An offline reader stopped by the cancel or the deadline.
        result.cause = causeOf(e);
        if (e.cancelled())
            result.cancelled = true;
        else
            warn(report, QStringLiteral("可能的失败原因"), failed + causeLine(result.cause));
    } catch (const http::Failure& e) {
        result.cause = causeOf(e);
        if (e.kind() == http::Failure::Kind::Cancelled)
            result.cancelled = true;
        else
            warn(report, QStringLiteral("可能的失败原因"), failed + causeLine(result.cause));
    } catch (const std::exception& e) {
        result.cause = causeOf(e);
        warn(report, QStringLiteral("可能的失败原因"), failed + causeLine(result.cause));
    }
    result.engine = shot.engine;
    if (shot.engine == ids::Engine::offline)
        result.reader = offlineEngine::lastReader();
    result.leftMachine = shot.leftMachine;
    removeScreenshot();
}

std::atomic<long long> chosenLimitSeconds{0};

// Binds the thread's operation, or one of our own, with the recognition's
// deadline starting now.
class RecognitionClock {
public:
    explicit RecognitionClock(std::chrono::seconds limit)
        : m_own(core::currentOperation() ? nullptr : std::make_unique<core::Operation>())
        , m_scope(m_own ? m_own.get() : core::currentOperation()) {
        core::currentOperation()->limitTo(limit, QStringLiteral("识别的 %1 秒").arg(limit.count()));
    }

private:
    std::unique_ptr<core::Operation> m_own;
    core::OperationScope m_scope;
};

} // namespace

LineList lineList(const Recognition& recognition) {
    if (recognition.tooSmall)
        return tooSmallResult();
    if (!recognition.cause.isEmpty())
        return emptyResult();
    return recognition.lines;
}

namespace {

Recognition recognizeWith(FailureReport& report, const QImage& picture,
                          std::optional<ids::Engine> engine, std::optional<ids::Language> language);

// The window's two steps: the region chosen (chooseRegion) and its picture
// recognised (recognize).
Recognition recognizeCapture(FailureReport& report, std::optional<ids::Engine> engine,
                             std::optional<ids::Language> language) {
    Recognition result;
    const ChosenRegion region = chooseRegion();
    switch (region.outcome) {
    case CaptureOutcome::chosen:
        break;
    case CaptureOutcome::cancelled:
        result.cancelled = true;
        result.cause = QStringLiteral("截图已取消");
        return result;
    case CaptureOutcome::unavailable:
        result.cancelled = true;
        result.cause = QStringLiteral("截图窗口无法打开（%1）").arg(region.problem);
        return result;
    }
    if (!region.refusal.isEmpty()) {
        result.cause = region.refusal;
        warn(report, QStringLiteral("警告"), region.refusal);
        return result;
    }
    if (!region.picture) {
        result.cause = QStringLiteral("剪贴板上没有图片");
        return result;
    }
    return recognizeWith(report, *region.picture, engine, language);
}

Recognition recognizeWith(FailureReport& report, const QImage& picture,
                          std::optional<ids::Engine> engine,
                          std::optional<ids::Language> language) {
    Recognition result;
    result.engine = engine.value_or(ids::Engine::baidu);
    result.picture = picture;
    try {
        pictureInput::checkSize(picture.size());
    } catch (const pictureInput::Refused& e) {
        result.cause = e.message();
        warn(report, QStringLiteral("警告"), e.message());
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    {
        const RecognitionClock limit(limitFor(picture.size(), engine.value_or(ids::Engine::baidu)));
        recognizeShown(report, engine, language, result);
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace

LineList ocr(FailureReport& self, const QString& ocrFlag, const QString& languageFlag) {
    // Exact comparison with the labels, as the engine chooser offers them.
    return lineList(recognizeCapture(self, ids::engineFromLabel(ocrFlag),
                                     ids::recognitionLanguageFromLabel(languageFlag)));
}

Recognition recognize(FailureReport& report, const QImage& picture, ids::Engine engine,
                      ids::Language language) {
    return recognizeWith(report, picture, engine, language);
}

LineList recognizePicture(FailureReport& report, const QImage& picture, ids::Engine engine,
                          ids::Language language) {
    const RecognitionClock limit(limitFor(picture.size(), engine));
    pictureInput::checkSize(picture.size());
    if (!ids::isOnline(engine)) {
        // The offline readers take the pixels themselves: with no temporary
        // file, the pictures of a batch are read side by side.
        Screenshot shot;
        shot.language = language;
        shot.picture = picture;
        shot.report = &report;
        shot.size = picture.size();
        return readWith(engine, shot);
    }
    const struct Removal {
        ~Removal() { removeScreenshot(); }
    } removal;
    Screenshot shot = saved(report, picture, engine, language);
    shot.size = measureScreenshot();
    if (refusesSmall(engine) && isTooSmall(shot.size))
        return tooSmallResult();
    return readWith(engine, shot);
}

void setTimeLimit(std::chrono::seconds limit) {
    chosenLimitSeconds = limit.count() > 0 ? limit.count() : 0;
}

std::chrono::seconds limitFor(QSize picture, ids::Engine engine) {
    if (const long long chosen = chosenLimitSeconds; chosen > 0)
        return std::chrono::seconds(chosen);
    const bool offline = !ids::isOnline(engine);
    constexpr qint64 screen = 1920 * 1080;
    const qint64 pixels = qint64(std::max(picture.width(), 0)) * std::max(picture.height(), 0);
    if (!offline || pixels <= screen)
        return recognitionLimit;
    // The readers' time grows with the pixels; a 4K screen gets four times as long.
    return std::chrono::seconds((recognitionLimit.count() * pixels + screen - 1) / screen);
}

} // namespace recognizer
