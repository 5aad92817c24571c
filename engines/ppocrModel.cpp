/*
 * Loads the networks and the character table from one folder and shares them between reads.
 * Readers come through readyToRead(), which returns a shared lock once the networks are there and
 * otherwise has loadLocked() fetch them under the exclusive one. A load fills the model whole or
 * leaves it empty, so a set detector stands for a complete model, and a failure is remembered with
 * its folder.
 */
#include "engines/ppocrModel.h"

#include "engines/ppocrReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace ppocrModel {

namespace {

using ppocrNetwork::Network;
using ppocrReader::Unavailable;

QString fallbackNote() {
    return QStringLiteral("，离线OCR 改用 Tesseract 识别");
}

QStringList readKeys(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Unavailable(QStringLiteral("无法读取 PP-OCR 字符表 %1%2").arg(path, fallbackNote()));
    QStringList keys = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString& key : keys)
        if (key.endsWith(u'\r'))
            key.chop(1);
    // The file's last newline leaves an empty entry at the end. Empty ones further up stay, so a
    // key's index still matches its line in the file.
    while (!keys.isEmpty() && keys.back().isEmpty())
        keys.removeLast();
    if (keys.size() < 2)
        throw Unavailable(QStringLiteral("PP-OCR 字符表 %1 是空的%2").arg(path, fallbackNote()));
    return keys;
}

std::unique_ptr<Network> network(const QString& path) {
    try {
        return std::make_unique<Network>(path);
    } catch (const Ort::Exception&) {
        throw Unavailable(
            QStringLiteral("PP-OCR 模型文件 %1 无法加载，可能已损坏%2").arg(path, fallbackNote()));
    }
}

} // namespace

Model& model() {
    static Model* instance = new Model;
    return *instance;
}

// The folder is asked for again each time, so networks from a folder no longer named count as not
// loaded.
bool isLoadedLocked(const Model& m) {
    return m.detector && m.folder == ppocrReader::modelFolder();
}

std::shared_lock<std::shared_mutex> readyToRead(Model& m) {
    for (;;) {
        {
            // This lock must be gone before the exclusive one is asked for: a shared_mutex cannot
            // be upgraded, and the thread would wait for itself. In the gap another thread may
            // load, so loadLocked() checks again, and so does the next round of the loop. A failed
            // load leaves by its exception.
            std::shared_lock<std::shared_mutex> shared(m.lock);
            if (isLoadedLocked(m))
                return shared;
        }
        const std::lock_guard<std::shared_mutex> alone(m.lock);
        loadLocked(m);
    }
}

std::mutex& detectionTurn() {
    static std::mutex* turn = new std::mutex;
    return *turn;
}

void giveBack() {
    Model& m = model();
    // Does not wait: while a load holds the lock, it gives up.
    const std::shared_lock<std::shared_mutex> shared(m.lock, std::try_to_lock);
    if (!shared.owns_lock() || !m.detector)
        return;
    ppocrNetwork::RunControl control(nullptr);
    control.shrinkArena();
    std::vector<float> planes(size_t(3) * 32 * 32, 0.f);
    try {
        m.detector->run(control, planes, 1, 32, 32);
    } catch (const std::exception&) {
        // Only memory is at stake; the next idle moment tries again.
    }
}

void loadLocked(Model& m) {
    const QString folder = ppocrReader::modelFolder();
    if (m.detector && m.folder == folder)
        return;
    if (!m.failedFolder.isNull() && m.failedFolder == folder)
        throw Unavailable(m.failure);
    // The old networks go first, so that the old and new sets are not held together; if the load
    // then fails, the model stays empty.
    m.detector.reset();
    m.recogniser.reset();
    m.classifier.reset();
    m.keys.clear();
    m.folder.clear();
    const QStringList& files = ppocrReader::modelFiles;
    try {
        for (const QString& file : files) {
            if (!QFileInfo(folder + u'/' + file).isFile())
                throw Unavailable(QStringLiteral("缺少 PP-OCR 模型文件 %1（%2）%3")
                                      .arg(file, QDir::toNativeSeparators(folder), fallbackNote()));
        }
        // Kept in locals until all four files have loaded, so an exception on the way leaves the
        // members empty. The indices follow the order of modelFiles: detector, recogniser,
        // characters, classifier.
        QStringList keys = readKeys(folder + u'/' + files[2]);
        std::unique_ptr<Network> detector = network(folder + u'/' + files[0]);
        std::unique_ptr<Network> recogniser = network(folder + u'/' + files[1]);
        std::unique_ptr<Network> classifier = network(folder + u'/' + files[3]);
        m.detector = std::move(detector);
        m.recogniser = std::move(recogniser);
        m.classifier = std::move(classifier);
        m.keys = keys;
        m.folder = folder;
        m.failedFolder = QString();
    } catch (const Unavailable& e) {
        m.failedFolder = folder;
        m.failure = e.message();
        throw;
    }
}

} // namespace ppocrModel
