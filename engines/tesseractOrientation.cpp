#include "engines/tesseractOrientation.h"

#include "engines/tesseractReader.h"

#include <QFileInfo>
#include <QImage>

#include <tesseract/baseapi.h>

#include <memory>
#include <mutex>

namespace tesseractOrientation {

namespace {

// Tesseract's own scale: 15 is "reasonably confident". Screen text scaled
// to 40 px lines gave 5 to 18 the right way and none the wrong way on the
// benchmark's turned paragraphs; less than this is a guess.
constexpr float sureFrom = 2.0f;

struct Detector {
    std::mutex lock;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString folder;
};

// Never destroyed: a pool thread may still be reading while statics go away.
Detector& detector() {
    static Detector* instance = new Detector;
    return *instance;
}

QString dataFile() {
    return tesseractReader::dataFolder() + QStringLiteral("/osd.traineddata");
}

} // namespace

bool available() {
    return QFileInfo(dataFile()).isFile();
}

int uprightTurn(const QImage& grey) {
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || !available())
        return 0;
    Detector& d = detector();
    std::lock_guard<std::mutex> guard(d.lock);
    const QString folder = tesseractReader::dataFolder();
    if (!d.api || d.folder != folder) {
        d.api.reset();
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(folder.toLocal8Bit().constData(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0)
            return 0;
        api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        d.api = std::move(api);
        d.folder = folder;
    }
    d.api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    const bool found =
        d.api->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    d.api->Clear();
    if (!found || confidence < sureFrom)
        return 0;
    // Tesseract names how the picture is turned; the cure turns it back.
    return (360 - degrees) % 360;
}

} // namespace tesseractOrientation
