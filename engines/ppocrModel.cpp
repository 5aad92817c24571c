#include "engines/ppocrModel.h"

#include "engines/ppocrReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool isLoadedLocked(const Model& m) {
    return m.detector && m.folder == ppocrReader::modelFolder();
}

void loadLocked(Model& m) {
    const QString folder = ppocrReader::modelFolder();
    if (m.detector && m.folder == folder)
        return;
    if (!m.failedFolder.isNull() && m.failedFolder == folder)
        throw Unavailable(m.failure);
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
