#include "settings/ini.h"

#include "platform/localFiles.h"
#include "presets/presets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace ini {

const IniData iniData;

namespace {

// A settings file is a few hundred bytes; anything near this is not ours.
constexpr qint64 largestFile = 1 << 20;

// The values live in a working copy in a private folder of this run; the
// user's file is only ever replaced whole by a copy of it (see save()).
std::unique_ptr<QTemporaryDir> workFolder;
std::unique_ptr<QSettings> store;
QString userFile;
QString notice;

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

QSettings& settings() {
    if (!store)
        fail(QStringLiteral("设置尚未初始化"));
    return *store;
}

// The file's bytes, or the reason it cannot serve as a settings file. A FIFO
// or a device (also behind a link) is refused before anything waits on it.
QByteArray readUserFile(const QString& path, QString* problem) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QByteArray();
    try {
        return localFiles::readFile(QFile::encodeName(path), largestFile);
    } catch (const localFiles::Failure& e) {
        *problem = QString::fromStdString(e.what());
        return QByteArray();
    }
}

// Renames whatever is at `path` aside; rename moves a link, not its target.
QString putAside(const QString& path) {
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path, aside))
        fail(QStringLiteral("设置文件 %1 无法使用，也无法移开").arg(path));
    return aside;
}

void save() {
    QSettings& s = settings();
    s.sync();
    QFile copy(s.fileName());
    if (s.status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法写入设置文件 %1").arg(userFile));
    try {
        localFiles::replaceFile(userFile, copy.readAll());
    } catch (const localFiles::Failure& e) {
        fail(QString::fromStdString(e.what()));
    }
}

} // namespace

QString chooseFilePath() {
    if (QFileInfo(presets::iniLocal).isFile())
        return QFileInfo(presets::iniLocal).absoluteFilePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/veldra/") + presets::iniName;
}

void init() {
    const QString path = chooseFilePath();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("无法创建设置文件夹 %1").arg(info.absolutePath()));
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/veldra-settings-XXXXXX"));
    if (!folder->isValid()) // no usable temporary folder: beside the settings
        folder = std::make_unique<QTemporaryDir>(info.absolutePath() +
                                                 QStringLiteral("/.veldra-settings-XXXXXX"));
    if (!folder->isValid())
        fail(QStringLiteral("无法创建临时文件夹（%1）").arg(folder->errorString()));

    QString problem;
    const QByteArray bytes = readUserFile(path, &problem);
    QString copyPath = folder->filePath(presets::iniName);
    if (problem.isEmpty()) {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
            fail(QStringLiteral("无法创建临时文件 %1").arg(copyPath));
        copy.close();
        QSettings probe(copyPath, QSettings::IniFormat);
        probe.setIniCodec("UTF-8");
        probe.sync();
        if (probe.status() == QSettings::FormatError)
            problem = QStringLiteral("格式错误");
    }
    notice.clear();
    if (!problem.isEmpty()) {
        // The user's file stays as it was, only out of the way.
        const QString aside = putAside(path);
        copyPath = folder->filePath(QStringLiteral("defaults-") + presets::iniName);
        notice = QStringLiteral("设置文件 %1 无法使用（%2），已移到 %3，本次使用默认设置。")
                     .arg(path, problem, aside);
    }
    auto next = std::make_unique<QSettings>(copyPath, QSettings::IniFormat);
    next->setIniCodec("UTF-8");
    store.reset();
    store = std::move(next);
    workFolder = std::move(folder);
    userFile = path;
}

QString startNotice() {
    return notice;
}

QString getValue(const QString& key) {
    return settings().value(key).toString();
}

QVariant value(const QString& key, const QVariant& fallback) {
    return settings().value(key, fallback);
}

void setValue(const QString& key, const QVariant& value) {
    settings().setValue(key, value);
    save();
}

QString filePath() {
    return store ? userFile : QString();
}

} // namespace ini
