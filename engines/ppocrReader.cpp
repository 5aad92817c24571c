#include "engines/ppocrReader.h"

#include "engines/ppocrText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ppocrReader {

namespace {

constexpr int recognitionHeight = 48;
// A line wider than this (in recogniser pixels) is squeezed rather than grown
// without bound: 40 line heights.
constexpr int recognitionWidthLimit = 40 * recognitionHeight;
// Lines read with less confidence are noise (textures, icons), as PaddleOCR drops them.
constexpr float dropScore = 0.5f;
// Measured on this 2-core machine with other work on it (screenTextBench):
// two threads per run took 2.2 s a picture against 2.4 s for one, for 8 %
// more processor time; more threads than cores only fight. Threads do not
// spin while waiting, which would keep burning the cores between runs.
constexpr int intraOpThreads = 2;

// ImageNet statistics, per channel in the detector's blue, green, red order.
constexpr std::array<float, 3> detectionMean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> detectionDeviation{0.229f, 0.224f, 0.225f};

class Network {
public:
    Network(Ort::Env& env, const QString& path, const Ort::SessionOptions& options)
        : m_session(env, QFile::encodeName(path).constData(), options) {
        Ort::AllocatorWithDefaultOptions allocator;
        m_input = m_session.GetInputNameAllocated(0, allocator).get();
        m_output = m_session.GetOutputNameAllocated(0, allocator).get();
    }

    // Runs on one planar float picture [1, 3, height, width].
    Ort::Value run(std::vector<float>& planes, int height, int width) {
        const std::array<int64_t, 4> shape{1, 3, height, width};
        const Ort::MemoryInfo memory =
            Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(),
                                                           shape.data(), shape.size());
        const char* inputName = m_input.c_str();
        const char* outputName = m_output.c_str();
        std::vector<Ort::Value> out =
            m_session.Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, &outputName, 1);
        return std::move(out.front());
    }

private:
    Ort::Session m_session;
    std::string m_input;
    std::string m_output;
};

struct Model {
    std::mutex lock;
    std::unique_ptr<Network> detector;
    std::unique_ptr<Network> recogniser;
    QStringList keys;
    QString folder;
    QString failedFolder;
    QString failure;
};

// Never destroyed: a pool thread may still be loading while statics go away.
Model& model() {
    static Model* instance = new Model;
    return *instance;
}

Ort::Env& environment() {
    static Ort::Env* env = new Ort::Env(ORT_LOGGING_LEVEL_ERROR, "veldra");
    return *env;
}

thread_local Timing lastCall;

Ort::SessionOptions sessionOptions() {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(intraOpThreads);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    options.AddConfigEntry("session.inter_op.allow_spinning", "0");
    return options;
}

QString fallbackNote() {
    return QStringLiteral("，离线OCR 改用 Tesseract 识别");
}

// Caller holds the lock.
void loadLocked(Model& m) {
    const QString folder = modelFolder();
    if (m.detector && m.folder == folder)
        return;
    if (!m.failedFolder.isNull() && m.failedFolder == folder)
        throw Unavailable(m.failure);
    m.detector.reset();
    m.recogniser.reset();
    m.keys.clear();
    m.folder.clear();
    try {
        for (const QString& file : modelFiles) {
            if (!QFileInfo(folder + u'/' + file).isFile())
                throw Unavailable(QStringLiteral("缺少 PP-OCR 模型文件 %1（%2）%3")
                                      .arg(file, QDir::toNativeSeparators(folder), fallbackNote()));
        }
        const QString keysPath = folder + u'/' + modelFiles[2];
        QFile keysFile(keysPath);
        if (!keysFile.open(QIODevice::ReadOnly))
            throw Unavailable(
                QStringLiteral("无法读取 PP-OCR 字符表 %1%2").arg(keysPath, fallbackNote()));
        QStringList keys = QString::fromUtf8(keysFile.readAll()).split(u'\n');
        for (QString& key : keys)
            if (key.endsWith(u'\r'))
                key.chop(1);
        while (!keys.isEmpty() && keys.back().isEmpty())
            keys.removeLast();
        if (keys.size() < 2)
            throw Unavailable(
                QStringLiteral("PP-OCR 字符表 %1 是空的%2").arg(keysPath, fallbackNote()));

        const Ort::SessionOptions options = sessionOptions();
        std::unique_ptr<Network> networks[2];
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + u'/' + modelFiles[i];
            try {
                networks[i] = std::make_unique<Network>(environment(), path, options);
            } catch (const Ort::Exception&) {
                throw Unavailable(QStringLiteral("PP-OCR 模型文件 %1 无法加载，可能已损坏%2")
                                      .arg(path, fallbackNote()));
            }
        }
        m.detector = std::move(networks[0]);
        m.recogniser = std::move(networks[1]);
        m.keys = keys;
        m.folder = folder;
        m.failedFolder = QString();
    } catch (const Unavailable& e) {
        m.failedFolder = folder;
        m.failure = e.message();
        throw;
    }
}

// Planar floats in blue, green, red order, each channel as (v / 255 - mean) / deviation.
void toPlanes(const QImage& rgb, const std::array<float, 3>& mean,
              const std::array<float, 3>& deviation, std::vector<float>& planes, int planeWidth) {
    const int w = rgb.width();
    const int h = rgb.height();
    const size_t plane = size_t(planeWidth) * size_t(h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(planeWidth) + size_t(x);
            for (int c = 0; c < 3; ++c) {
                const float v = float(row[3 * x + (2 - c)]) / 255.f;
                planes[size_t(c) * plane + at] = (v - mean[size_t(c)]) / deviation[size_t(c)];
            }
        }
    }
}

QVector<QRect> detect(Model& m, const QImage& rgb) {
    const QSize size = ppocrText::detectionSize(rgb.size());
    const QImage scaled = rgb.size() == size
                              ? rgb
                              : rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB888);
    std::vector<float> planes(size_t(3) * size_t(size.width()) * size_t(size.height()));
    toPlanes(scaled, detectionMean, detectionDeviation, planes, size.width());
    Ort::Value out = m.detector->run(planes, size.height(), size.width());
    const std::vector<int64_t> shape = out.GetTensorTypeAndShapeInfo().GetShape();
    if (shape.size() != 4 || shape[2] != size.height() || shape[3] != size.width())
        throw std::runtime_error("unexpected detector output");
    const QVector<QRect> boxes =
        ppocrText::textBoxes({out.GetTensorData<float>(), size.width(), size.height()});
    // Back to the picture's own pixels.
    const double sx = double(rgb.width()) / size.width();
    const double sy = double(rgb.height()) / size.height();
    QVector<QRect> mapped;
    for (const QRect& b : boxes) {
        const QRect r(QPoint(int(std::floor(b.left() * sx)), int(std::floor(b.top() * sy))),
                      QPoint(int(std::ceil((b.right() + 1) * sx)) - 1,
                             int(std::ceil((b.bottom() + 1) * sy)) - 1));
        mapped.append(r & rgb.rect());
    }
    return mapped;
}

std::optional<QString> recognise(Model& m, const QImage& rgb, const QRect& box) {
    const int width = std::clamp(
        int(std::ceil(double(box.width()) * recognitionHeight / std::max(1, box.height()))), 8,
        recognitionWidthLimit);
    // Smooth scaling may answer in another format; the planes want three bytes a pixel.
    const QImage line =
        rgb.copy(box)
            .scaled(width, recognitionHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    std::vector<float> planes(size_t(3) * size_t(width) * recognitionHeight);
    // [0, 1] rather than PaddleOCR's [-1, 1]: the same character errors on
    // screen text, and the spaces between English words were kept where the
    // other lost some ("saved tothe").
    constexpr std::array<float, 3> zero{0.f, 0.f, 0.f};
    constexpr std::array<float, 3> one{1.f, 1.f, 1.f};
    toPlanes(line, zero, one, planes, width);
    Ort::Value out = m.recogniser->run(planes, recognitionHeight, width);
    const std::vector<int64_t> shape = out.GetTensorTypeAndShapeInfo().GetShape();
    if (shape.size() != 3 || shape[0] != 1)
        throw std::runtime_error("unexpected recogniser output");
    float confidence = 0;
    const QString text = ppocrText::ctcDecode(out.GetTensorData<float>(), int(shape[1]),
                                              int(shape[2]), m.keys, &confidence);
    if (text.isEmpty() || confidence < dropScore)
        return std::nullopt;
    return text;
}

} // namespace

Unavailable::Unavailable(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString Unavailable::message() const {
    return QString::fromStdString(what());
}

QString modelFolder() {
    const QString fromEnvironment = qEnvironmentVariable("VELDRA_PPOCR_DIR");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).absoluteFilePath();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/veldra/ppocr"));
}

void load() {
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    loadLocked(m);
}

bool isLoaded() {
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.detector && m.folder == modelFolder();
}

QStringList read(const QImage& picture) {
    if (picture.isNull())
        throw std::invalid_argument("empty picture");
    lastCall = Timing{};
    QElapsedTimer clock;
    clock.start();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    loadLocked(m);
    lastCall.load = clock.nsecsElapsed();
    const QVector<QRect> boxes = detect(m, rgb);
    lastCall.detect = clock.nsecsElapsed() - lastCall.load;
    QVector<ppocrText::Line> lines;
    for (const QRect& box : boxes) {
        if (const std::optional<QString> text = recognise(m, rgb, box))
            lines.append({box, *text});
    }
    lastCall.lines = int(boxes.size());
    lastCall.recognise = clock.nsecsElapsed() - lastCall.load - lastCall.detect;
    return ppocrText::inReadingOrder(lines);
}

Timing lastTiming() {
    return lastCall;
}

} // namespace ppocrReader
