#include "engines/tesseractModels.h"

#include "engines/tesseractData.h"

#include <QFileInfo>
#include <QStringList>

#include <omp.h>

#include <algorithm>

namespace tesseractModels {

using tesseractReader::MissingData;

namespace {

// Models stay loaded for the last few languages asked for: a page of
// several scripts reads each line with its own, and loading one takes longer
// than reading a screen with it.
constexpr size_t modelsKept = 3;

} // namespace

// libgomp reads OMP_THREAD_LIMIT once, when it is loaded, before main(); the
// only switch left at run time is the nesting level. With no active level
// every parallel region runs on the calling thread alone: on two cores that is
// eight times faster than Tesseract's four threads fighting over them.
void limitThreads() {
    omp_set_max_active_levels(0);
}

// Never destroyed: a pool thread may still be loading while statics go away.
Model& model() {
    static Model* instance = new Model;
    return *instance;
}

Request horizontal(ids::Language language) {
    return {tesseractReader::tesseractLanguages(language), ids::nameOf(language),
            tesseract::PSM_SINGLE_BLOCK};
}

Request vertical(ids::Language language) {
    return {tesseractReader::verticalLanguages(language),
            QStringLiteral("%1竖排").arg(ids::nameOf(language)),
            tesseract::PSM_SINGLE_BLOCK_VERT_TEXT};
}

tesseract::TessBaseAPI& loadLocked(Model& m, const Request& request) {
    const QString& wanted = request.languages;
    const QString folder = tesseractReader::dataFolder();
    for (auto it = m.loaded.begin(); it != m.loaded.end(); ++it) {
        if (it->languages == wanted && it->folder == folder) {
            std::rotate(m.loaded.begin(), it, it + 1);
            return *m.loaded.front().api;
        }
    }

    const QStringList parts = wanted.split(u'+');
    QStringList missing;
    for (const QString& part : parts)
        if (!QFileInfo(folder + u'/' + part + QStringLiteral(".traineddata")).isFile())
            missing << tesseractReader::packageOf(part);
    const QString where = tesseractReader::dataFolderNote();
    if (!missing.isEmpty()) {
        throw MissingData(QStringLiteral("缺少%1识别数据，请安装 %2%3")
                              .arg(request.label, missing.join(u' '), where));
    }

    // Models of another data folder are never used again.
    m.loaded.erase(std::remove_if(m.loaded.begin(), m.loaded.end(),
                                  [&folder](const Loaded& l) { return l.folder != folder; }),
                   m.loaded.end());
    if (m.loaded.size() >= modelsKept)
        m.loaded.pop_back();
    limitThreads();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract's own diagnostics would only clutter the terminal.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(folder.toLocal8Bit().constData(), wanted.toLatin1().constData(),
                  tesseract::OEM_LSTM_ONLY) != 0) {
        QStringList packages;
        for (const QString& part : parts)
            packages << tesseractReader::packageOf(part);
        throw MissingData(QStringLiteral("%1识别数据无法加载，请重新安装 %2%3")
                              .arg(request.label, packages.join(u' '), where));
    }
    // A lone column is one row to the vertical models, which its noise
    // rejection drops as a speck: read so, 16 px Chinese columns came out empty.
    if (wanted.contains(QStringLiteral("_vert")))
        api->SetVariable("textord_noise_rejrows", "0");
    m.loaded.insert(m.loaded.begin(), Loaded{std::move(api), wanted, folder});
    return *m.loaded.front().api;
}
} // namespace tesseractModels
