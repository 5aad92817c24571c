#include "recognizer/ocr.h"

#include "engines/codeReader.h"
#include "engines/localReader.h"
#include "engines/offlineReader.h"
#include "engines/signedReader.h"
#include "engines/uploadReader.h"
#include "platform/errorBox.h"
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
#include <QWidget>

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

// Shown by the GUI thread, over `self`, one at a time.
void warn(QWidget* self, const QString& title, const QString& text) {
    showWarningBox(self, title, text);
}

QString causeLine(const QString& cause) {
    return QStringLiteral("\n原因：") + cause;
}

QString causeOf(const std::exception& e) {
    return QString::fromStdString(e.what());
}

void warnSaveRead(QWidget* self, const QString& cause) {
    warn(self, QStringLiteral("警告"),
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

// What a branch has to work with once the picture is saved and measured.
struct Screenshot {
    QSize size;
    QByteArray bytes; // read back before measuring, for Baidu only
    QString languageFlag;
    QImage picture; // the captured pixels, for the offline engine
};

LastRecognition last;

// Notes in `last` how long the recognition took from the captured picture on.
struct Stopwatch {
    QElapsedTimer clock;
    Stopwatch() { clock.start(); }
    ~Stopwatch() { last.seconds = double(clock.nsecsElapsed()) / 1e9; }
};

LineList readWithBaidu(const Screenshot& shot) {
    setOption(languageType, languageDic[shot.languageFlag]); // throws for an unknown name
    return baiduGeneral(shot.bytes);
}

LineList readWithSogou(const Screenshot& shot) {
    if (shot.size.width() <= sogouMinimumSide || shot.size.height() <= sogouMinimumSide) {
        last.engine = presets::ocrName::baiduOcr;
        return baiduGeneral(getFileContent(screenshotPath()));
    }
    return uploadReader::ocrSougou(screenshotPath());
}

LineList readWithTencent(const Screenshot&) {
    return signedReader::ocrTencent(screenshotPath());
}

// The captured pixels rather than the JPEG file, whose blur costs small text
// whole lines.
LineList readOffline(const Screenshot& shot) {
    return localReader::read(shot.picture, shot.languageFlag);
}

LineList readWithTesseract(const Screenshot& shot) {
    return offlineReader::ocrOffline(shot.picture, shot.languageFlag);
}

struct Engine {
    const QString* name;
    LineList (*read)(const Screenshot&);
};

// Compared in this order; the first name equal to the flag decides.
const Engine engines[] = {
    {&presets::ocrName::baiduOcr, readWithBaidu},
    {&presets::ocrName::uploadReader, readWithSogou},
    {&presets::ocrName::signedReader, readWithTencent},
    {&offlineReader::engineName, readOffline},
    {&localReader::tesseractName, readWithTesseract},
};

LineList readWith(const QString& ocrFlag, const Screenshot& shot) {
    for (const Engine& engine : engines)
        if (ocrFlag == *engine.name) {
            last.engine = *engine.name;
            // Codes are read here, whatever the engine: none of them reads them.
            const LineList text = engine.read(shot);
            return codeReader::withCodes(codeReader::read(shot.picture), text);
        }
    throw std::invalid_argument("no such OCR engine: " + ocrFlag.toStdString());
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

// The steps after the capture, on a worker thread; boxes go through the GUI
// thread. Every exit sets `last`.
LineList recognizeShown(QWidget* self, const QImage& picture, const QString& ocrFlag,
                        const QString& languageFlag) {
    Screenshot shot;
    shot.languageFlag = languageFlag;
    shot.picture = picture;
    try {
        saveScreenshot(picture);
        if (ocrFlag == presets::ocrName::baiduOcr)
            shot.bytes = getFileContent(screenshotPath());
    } catch (const std::exception& e) {
        // What the save wrote stays until the next recognition overwrites it.
        last.cause = causeOf(e);
        warnSaveRead(self, last.cause);
        return emptyResult();
    }

    LineList answer;
    try {
        try {
            shot.size = measureScreenshot();
        } catch (const std::exception& e) {
            warnSaveRead(self, causeOf(e));
            throw;
        }
        if (isTooSmall(shot.size)) {
            removeScreenshot();
            return tooSmallResult();
        }
        answer = readWith(ocrFlag, shot);
    } catch (const offlineReader::MissingData& e) {
        // Not the network: the user has a package to install.
        answer = emptyResult();
        last.cause = e.message();
        warn(self, QStringLiteral("警告"), e.message());
    } catch (const http::Failure& e) {
        answer = emptyResult();
        last.cause = causeOf(e);
        if (e.kind() == http::Failure::Kind::Cancelled)
            last.cancelled = true;
        else
            warn(self, QStringLiteral("可能的失败原因"),
                 QStringLiteral("1.网络连接失败") + causeLine(last.cause));
    } catch (const std::exception& e) {
        answer = emptyResult();
        last.cause = causeOf(e);
        // An offline failure has nothing to do with the network.
        const bool offline =
            ocrFlag == offlineReader::engineName || ocrFlag == localReader::tesseractName;
        const QString fixed =
            offline ? QStringLiteral("离线识别失败") : QStringLiteral("1.网络连接失败");
        warn(self, QStringLiteral("可能的失败原因"), fixed + causeLine(last.cause));
    }
    removeScreenshot();
    return answer;
}

const QString limitName = QStringLiteral("识别的 %1 秒").arg(recognitionLimit.count());

// Binds the thread's operation, or one of our own, with the recognition's
// deadline starting now.
class RecognitionClock {
public:
    RecognitionClock()
        : m_own(http::currentOperation() ? nullptr : std::make_unique<http::Operation>())
        , m_scope(m_own ? m_own.get() : http::currentOperation()) {
        http::currentOperation()->limitTo(recognitionLimit, limitName);
    }

private:
    std::unique_ptr<http::Operation> m_own;
    http::OperationScope m_scope;
};

} // namespace

LineList ocr(QWidget* self, const QString& ocrFlag, const QString& languageFlag) {
    last = {};
    switch (capture()) {
    case CaptureOutcome::chosen:
        break;
    case CaptureOutcome::cancelled:
        last.cancelled = true;
        last.cause = QStringLiteral("截图已取消");
        return emptyResult();
    case CaptureOutcome::unavailable:
        last.cancelled = true;
        last.cause = QStringLiteral("截图窗口无法打开");
        return emptyResult();
    }
    std::optional<QImage> picture;
    try {
        picture = grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        last.cause = e.message();
        warn(self, QStringLiteral("警告"), e.message());
        return emptyResult();
    }
    if (!picture) {
        last.cause = QStringLiteral("剪贴板上没有图片");
        return emptyResult();
    }
    return recognizeImage(self, *picture, ocrFlag, languageFlag);
}

LineList recognizeImage(QWidget* self, const QImage& picture, const QString& ocrFlag,
                        const QString& languageFlag) {
    last = {};
    last.picture = picture;
    try {
        pictureInput::checkSize(picture.size());
    } catch (const pictureInput::Refused& e) {
        last.cause = e.message();
        warn(self, QStringLiteral("警告"), e.message());
        return emptyResult();
    }
    const Stopwatch stopwatch;
    const RecognitionClock clock;
    LineList answer;
    runOffThread([&] { answer = recognizeShown(self, picture, ocrFlag, languageFlag); });
    return answer;
}

LineList recognizePicture(const QImage& picture, const QString& ocrFlag,
                          const QString& languageFlag) {
    last = {};
    const Stopwatch stopwatch;
    const RecognitionClock clock;
    const struct Removal {
        ~Removal() { removeScreenshot(); }
    } removal;
    pictureInput::checkSize(picture.size());
    Screenshot shot;
    shot.languageFlag = languageFlag;
    shot.picture = picture;
    saveScreenshot(picture);
    if (ocrFlag == presets::ocrName::baiduOcr)
        shot.bytes = getFileContent(screenshotPath());
    shot.size = measureScreenshot();
    if (isTooSmall(shot.size))
        return tooSmallResult();
    return readWith(ocrFlag, shot);
}

const LastRecognition& lastRecognition() {
    return last;
}

bool keepsPicture(const QString& engine) {
    return engine == offlineReader::engineName || engine == localReader::tesseractName;
}

} // namespace recognizer
