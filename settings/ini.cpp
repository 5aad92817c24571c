#include "settings/ini.h"

#include "presets/presets.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

namespace ini {

const IniData iniData;

namespace {

std::unique_ptr<QSettings> store;

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

QSettings& settings() {
    if (!store)
        fail(QStringLiteral("设置尚未初始化"));
    return *store;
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
    if (info.exists() && !info.isReadable())
        fail(QStringLiteral("无法读取设置文件 %1").arg(path));
    auto next = std::make_unique<QSettings>(path, QSettings::IniFormat);
    next->setIniCodec("UTF-8");
    next->sync();
    if (next->status() == QSettings::FormatError)
        fail(QStringLiteral("设置文件格式错误 %1").arg(path));
    store = std::move(next);
}

QString getValue(const QString& key) {
    return settings().value(key).toString();
}

QVariant value(const QString& key, const QVariant& fallback) {
    return settings().value(key, fallback);
}

void setValue(const QString& key, const QVariant& value) {
    QSettings& s = settings();
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError)
        fail(QStringLiteral("无法写入设置文件 %1").arg(s.fileName()));
}

QString filePath() {
    return store ? store->fileName() : QString();
}

} // namespace ini
