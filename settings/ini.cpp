#include "settings/ini.h"

#include "core/safeText.h"
#include "platform/localFiles.h"
#include "presets/presets.h"
#include "settings/choiceCheck.h"
#include "settings/labelMigration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>
#include <stdexcept>

namespace ini {

const IniData iniData;

namespace {

// A settings file is a few hundred bytes; anything near this is not ours.
constexpr qint64 largestFile = 1 << 20;

// The values live in a working copy in a private folder of this run; the
// user's file is only ever replaced whole by a copy of it (see save()).
const QString workPrefix = QStringLiteral(".veldra-settings-");

// A private folder whose lock file says that a live process owns it.
class WorkFolder : public QTemporaryDir {
public:
    explicit WorkFolder(const QString& base)
        : QTemporaryDir(base + QLatin1Char('/') + workPrefix + QStringLiteral("XXXXXX"))
        , m_lock(filePath(QStringLiteral("owner.lock"))) {
        if (isValid())
            m_lock.tryLock(0);
    }
    ~WorkFolder() { m_lock.unlock(); }

private:
    QLockFile m_lock;
};

// Folders of runs that ended without removing theirs: their lock is free.
// Another running Veldra holds its lock and keeps its folder.
void removeStaleFolders(const QString& base) {
    const QStringList names =
        QDir(base).entryList({workPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names) {
        QDir folder(base + QLatin1Char('/') + name);
        QLockFile owner(folder.filePath(QStringLiteral("owner.lock")));
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0))
            continue;
        owner.unlock();
        folder.removeRecursively();
    }
}

// Why `bytes` is not a settings file: text in UTF-8 of "[group]", "key=value",
// comment and blank lines only.
QString formProblem(const QByteArray& bytes) {
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || bytes.contains('\0'))
        return QStringLiteral("不是文本");
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')) ||
            (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) ||
            line.indexOf(QLatin1Char('=')) > 0)
            continue;
        return QStringLiteral("第 %1 行不是“名称=值”").arg(i + 1);
    }
    return QString();
}

// Keys written more than once ("engine 写了 2 次"): the last one counts.
QStringList repeatedKeys(const QByteArray& bytes) {
    QHash<QString, int> seen;
    QStringList order;
    QString group;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QString name = line.left(equals).trimmed();
        const QString key = group.isEmpty() || group == QLatin1String("General")
                                ? name
                                : group + QLatin1Char('/') + name;
        if (++seen[key] == 2)
            order << key;
    }
    QStringList out;
    for (const QString& key : order)
        out << QStringLiteral("%1 写了 %2 次").arg(key).arg(seen.value(key));
    return out;
}

std::unique_ptr<WorkFolder> workFolder;
bool keptOnDisk = true;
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
    if (!keptOnDisk)
        return; // said once at start: nothing is kept this run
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
    const bool kept =
        QDir().mkpath(info.absolutePath()) && QFileInfo(info.absolutePath()).isWritable();
    // The working copy sits beside the settings, where a run that ended
    // without cleaning up (kill -9, a power cut) left its own: those go now.
    // Only when the settings cannot be kept does it go to the temporary folder.
    const QString folderBase = kept ? info.absolutePath() : QDir::tempPath();
    removeStaleFolders(folderBase);
    auto folder = std::make_unique<WorkFolder>(folderBase);
    if (!folder->isValid())
        fail(QStringLiteral("无法创建临时文件夹（%1）").arg(folder->errorString()));

    QString problem;
    QByteArray bytes = readUserFile(path, &problem);
    // Some editors begin UTF-8 with a byte order mark, which QSettings
    // takes for a format error and then refuses every save.
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    QString copyPath = folder->filePath(presets::iniName);
    if (problem.isEmpty())
        problem = formProblem(bytes);
    if (problem.isEmpty()) {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
            fail(QStringLiteral("无法创建临时文件 %1").arg(copyPath));
        copy.close();
        QSettings probe(copyPath, QSettings::IniFormat);
        probe.setIniCodec("UTF-8");
        // The file is read on the first question; its status only then says
        // whether it could be, and stays for every later save.
        probe.allKeys();
        if (probe.status() != QSettings::NoError)
            problem = QStringLiteral("格式错误");
    }
    notice.clear();
    if (!problem.isEmpty() && kept) {
        // The user's file stays as it was, only out of the way.
        const QString aside = putAside(path);
        copyPath = folder->filePath(QStringLiteral("defaults-") + presets::iniName);
        notice = QStringLiteral("设置文件 %1 无法使用（%2），已移到 %3，本次使用默认设置。")
                     .arg(path, problem, aside);
    } else if (!problem.isEmpty()) {
        copyPath = folder->filePath(QStringLiteral("defaults-") + presets::iniName);
    }
    if (!kept)
        notice = QStringLiteral("设置文件夹 %1 无法写入，本次使用%2，设置和历史记录都不会保存。")
                     .arg(info.absolutePath(), problem.isEmpty() ? QStringLiteral("已有的设置")
                                                                 : QStringLiteral("默认设置"));
    auto next = std::make_unique<QSettings>(copyPath, QSettings::IniFormat);
    next->setIniCodec("UTF-8");
    store.reset();
    store = std::move(next);
    workFolder = std::move(folder);
    userFile = path;
    keptOnDisk = kept;
    qRemovePostRoutine(close);
    qAddPostRoutine(close);
    const bool migrated = labelMigration::migrate(*store);
    const choiceCheck::Result checked = choiceCheck::check(*store);
    const QStringList repeated = problem.isEmpty() ? repeatedKeys(bytes) : QStringList();
    QStringList told;
    if (!checked.removed.isEmpty())
        told << QStringLiteral("有本版本用不了的选择，已改用默认值：") +
                    checked.removed.join(QStringLiteral("、"));
    if (!repeated.isEmpty())
        told << repeated.join(QStringLiteral("、")) + QStringLiteral("，用了最后一个");
    if (!told.isEmpty()) {
        const QString said = QStringLiteral("设置文件 %1 中%2。")
                                 .arg(path, safeText::shown(told.join(QStringLiteral("；"))));
        notice = notice.isEmpty() ? said : notice + QLatin1Char(' ') + said;
    }
    // Said once: the file is saved as it is read now.
    if (migrated || checked.changed || !repeated.isEmpty()) {
        try {
            save();
        } catch (const std::runtime_error&) {
            // The working copy has it; the file gets it with the next setting
            // saved, or at the next start.
        }
    }
}

void close() {
    qRemovePostRoutine(close);
    store.reset();
    workFolder.reset();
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
