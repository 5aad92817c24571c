#include "recognizer/ocr.h"

#include "core/failureReport.h"
#include "core/safeText.h"
#include "engines/codeReader.h"
#include "engines/offlineEngine.h"
#include "engines/signedReader.h"
#include "engines/tesseractReader.h"
#include "engines/uploadReader.h"
#include "platform/httpClient.h"
#include "platform/offThread.h"
#include "presets/presets.h"
#include "recognizer/baiduClient.h"
#include "recognizer/captureLauncher.h"
#include "recognizer/pictureInput.h"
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

const tongueTable::LanguageTable languageDic({
    {QStringLiteral("中英"), QStringLiteral("CHN_ENG")},
    {QStringLiteral("中文"), QStringLiteral("CHN_ENG")},
    {QStringLiteral("英文"), QStringLiteral("ENG")},
    {QStringLiteral("葡萄牙语"), QStringLiteral("POR")},
    {QStringLiteral("法语"), QStringLiteral("FRE")},
    {QStringLiteral("德语"), QStringLiteral("GER")},
    {QStringLiteral("意大利语"), QStringLiteral("ITA")},
    {QStringLiteral("西班牙语"), QStringLiteral("SPA")},
    {QStringLiteral("俄语"), QStringLiteral("RUS")},
    {QStringLiteral("日语"), QStringLiteral("JAP")},
    {QStringLiteral("韩语"), QStringLiteral("KOR")},
});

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
    QString languageFlag;
    QImage picture; // the captured pixels, for the offline engine
    FailureReport* report = nullptr;
    QString engine;
    bool leftMachine = false;
};

LineList readWithBaidu(Screenshot& shot) {
    setOption(languageType, languageDic[shot.languageFlag]); // throws for an unknown name
    return baiduGeneral(shot.bytes);
}

LineList readWithSogou(Screenshot& shot) {
    if (shot.size.width() <= sogouMinimumSide || shot.size.height() <= sogouMinimumSide) {
        shot.engine = presets::ocrName::baiduOcr;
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
    return offlineEngine::read(shot.picture, shot.languageFlag);
}

LineList readWithTesseract(Screenshot& shot) {
    return tesseractReader::ocrOffline(shot.picture, shot.languageFlag);
}

struct Engine {
    const QString* name;
    LineList (*read)(Screenshot&);
    bool online;
};

// Compared in this order; the first name equal to the flag decides.
const Engine engines[] = {
    {&presets::ocrName::baiduOcr, readWithBaidu, true},
    {&presets::ocrName::uploadReader, readWithSogou, true},
    {&presets::ocrName::signedReader, readWithTencent, true},
    {&offlineEngine::engineName, readOffline, false},
    {&tesseractReader::engineName, readWithTesseract, false},
};

// The size rule is the online services' own: they refuse small pictures. The
// offline readers pad what they are given and read single lines down to
// about 8 pixels high.
bool refusesSmall(const QString& ocrFlag) {
    for (const Engine& engine : engines)
        if (ocrFlag == *engine.name)
            return engine.online;
    return false;
}

LineList readWith(const QString& ocrFlag, Screenshot& shot) {
    for (const Engine& engine : engines)
        if (ocrFlag == *engine.name) {
            shot.engine = *engine.name;
            shot.leftMachine = engine.online;
            // Codes are read here, whatever the engine: none of them reads them.
            LineList text = engine.read(shot);
            for (LineRecord& line : text) // an online engine's answer is outside text
                line.words = safeText::shown(line.words);
            return codeReader::withCodes(codeReader::read(shot.picture), text);
        }
    throw std::invalid_argument("no such OCR engine: " + ocrFlag.toStdString());
}

Screenshot saved(FailureReport& report, const QImage& picture, const QString& ocrFlag,
                 const QString& languageFlag) {
    Screenshot shot;
    shot.languageFlag = languageFlag;
    shot.picture = picture;
    shot.report = &report;
    saveScreenshot(picture);
    if (ocrFlag == presets::ocrName::baiduOcr)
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

// The steps after the capture, on a worker thread; failures are reported
// through the GUI thread's boxes. Every exit fills `result`.
void recognizeShown(FailureReport& report, const QString& ocrFlag, const QString& languageFlag,
                    Recognition& result) {
    Screenshot shot;
    try {
        shot = saved(report, result.picture, ocrFlag, languageFlag);
    } catch (const std::exception& e) {
        // What the save wrote stays until the next recognition overwrites it.
        result.cause = causeOf(e);
        warnSaveRead(report, result.cause);
        return;
    }

    // An offline failure has nothing to do with the network.
    const bool offline =
        ocrFlag == offlineEngine::engineName || ocrFlag == tesseractReader::engineName;
    const QString failed =
        offline ? QStringLiteral("离线识别失败") : QStringLiteral("1.网络连接失败");
    try {
        try {
            shot.size = measureScreenshot();
        } catch (const std::exception& e) {
            warnSaveRead(report, causeOf(e));
            throw;
        }
        if (refusesSmall(ocrFlag) && isTooSmall(shot.size)) {
            removeScreenshot();
            result.tooSmall = true;
            return;
        }
        result.lines = readWith(ocrFlag, shot);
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
    if (shot.engine == offlineEngine::engineName)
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

Recognition recognizeCapture(FailureReport& report, const QString& ocrFlag,
                             const QString& languageFlag) {
    Recognition result;
    switch (capture()) {
    case CaptureOutcome::chosen:
        break;
    case CaptureOutcome::cancelled:
        result.cancelled = true;
        result.cause = QStringLiteral("截图已取消");
        return result;
    case CaptureOutcome::unavailable:
        result.cancelled = true;
        result.cause = QStringLiteral("截图窗口无法打开（%1）").arg(captureProblem());
        return result;
    }
    std::optional<QImage> picture;
    try {
        picture = grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        result.cause = e.message();
        warn(report, QStringLiteral("警告"), e.message());
        return result;
    }
    if (!picture) {
        result.cause = QStringLiteral("剪贴板上没有图片");
        return result;
    }
    return recognize(report, *picture, ocrFlag, languageFlag);
}

LineList ocr(FailureReport& self, const QString& ocrFlag, const QString& languageFlag) {
    return lineList(recognizeCapture(self, ocrFlag, languageFlag));
}

Recognition recognize(FailureReport& report, const QImage& picture, const QString& ocrFlag,
                      const QString& languageFlag) {
    Recognition result;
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
        const RecognitionClock limit(limitFor(picture.size(), ocrFlag));
        runOffThread([&] { recognizeShown(report, ocrFlag, languageFlag, result); });
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

LineList recognizePicture(FailureReport& report, const QImage& picture, const QString& ocrFlag,
                          const QString& languageFlag) {
    const RecognitionClock limit(limitFor(picture.size(), ocrFlag));
    const struct Removal {
        ~Removal() { removeScreenshot(); }
    } removal;
    pictureInput::checkSize(picture.size());
    Screenshot shot = saved(report, picture, ocrFlag, languageFlag);
    shot.size = measureScreenshot();
    if (refusesSmall(ocrFlag) && isTooSmall(shot.size))
        return tooSmallResult();
    return readWith(ocrFlag, shot);
}

namespace {

bool readsOffline(const QString& ocrFlag) {
    return ocrFlag == offlineEngine::engineName || ocrFlag == tesseractReader::engineName;
}

} // namespace

QStringList languagesFor(const QString& ocrFlag) {
    return readsOffline(ocrFlag) ? tesseractReader::languageFlags() : languageDic.keys();
}

QStringList missingPackages(const QString& ocrFlag, const QString& languageFlag) {
    if (!readsOffline(ocrFlag) || !languagesFor(ocrFlag).contains(languageFlag))
        return {};
    if (ocrFlag == offlineEngine::engineName)
        return offlineEngine::missingPackages(languageFlag);
    return tesseractReader::missingPackages(languageFlag);
}

void setTimeLimit(std::chrono::seconds limit) {
    chosenLimitSeconds = limit.count() > 0 ? limit.count() : 0;
}

std::chrono::seconds limitFor(QSize picture, const QString& ocrFlag) {
    if (const long long chosen = chosenLimitSeconds; chosen > 0)
        return std::chrono::seconds(chosen);
    const bool offline = readsOffline(ocrFlag);
    constexpr qint64 screen = 1920 * 1080;
    const qint64 pixels = qint64(std::max(picture.width(), 0)) * std::max(picture.height(), 0);
    if (!offline || pixels <= screen)
        return recognitionLimit;
    // The readers' time grows with the pixels; a 4K screen gets four times as long.
    return std::chrono::seconds((recognitionLimit.count() * pixels + screen - 1) / screen);
}

} // namespace recognizer
