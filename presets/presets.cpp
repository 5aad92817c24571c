#include "presets/presets.h"

#include "core/secretMask.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace presets {

namespace {

// setUp() assigns over this object, so references handed out earlier stay valid but show the new
// values.
Deployment current;
// Holds the latest warning; cleared by setUp(), not by loadDeployment(), so a direct call to that
// one can leave an older text here.
QString notice;

// Ties a name to a member of Deployment, so one loop can fill the settings; a field without a row
// stays empty.
struct Variable {
    const char* name;
    QString Deployment::*field;
    const char* fallback;
};

const Variable variables[] = {
    {"VELDRA_BAIDU_APP_ID", &Deployment::appId, ""},
    {"VELDRA_BAIDU_API_KEY", &Deployment::apiKey, ""},
    {"VELDRA_BAIDU_SECRET_KEY", &Deployment::secretKey, ""},
    {"VELDRA_TENCENT_APP_ID", &Deployment::tencentAppId, ""},
    {"VELDRA_TENCENT_APP_KEY", &Deployment::tencentAppKey, ""},
    {"VELDRA_BAIDU_HOST", &Deployment::baiduHost, "aip.baidubce.com"},
    {"VELDRA_TENCENT_HOST", &Deployment::tencentHost, "api.ai.qq.com"},
    {"VELDRA_SOGOU_HOST", &Deployment::sogouHost, "ocr.shouji.sogou.com"},
    {"VELDRA_TRANSLATE_HOST", &Deployment::translateHost, "translate.googleapis.com"},
    {"VELDRA_GOOGLE_DICT_HOST", &Deployment::googleDictHost, "clients5.google.com"},
    {"VELDRA_MICROSOFT_TRANSLATE_HOST", &Deployment::microsoftTranslateHost, "edge.microsoft.com"},
    {"VELDRA_TRANSMART_HOST", &Deployment::transmartHost, "transmart.qq.com"},
    {"VELDRA_BAIDU_FANYI_HOST", &Deployment::baiduFanyiHost, "fanyi-api.baidu.com"},
    {"VELDRA_BAIDU_FANYI_APP_ID", &Deployment::baiduFanyiAppId, ""},
    {"VELDRA_BAIDU_FANYI_KEY", &Deployment::baiduFanyiKey, ""},
    {"VELDRA_DEEPL_HOST", &Deployment::deeplHost, ""},
    {"VELDRA_DEEPL_KEY", &Deployment::deeplKey, ""},
    {"VELDRA_LIBRETRANSLATE_URL", &Deployment::libreTranslateUrl, ""},
    {"VELDRA_LIBRETRANSLATE_KEY", &Deployment::libreTranslateKey, ""},
    {"VELDRA_OPENAI_BASE_URL", &Deployment::chatUrl, ""},
    {"VELDRA_OPENAI_MODEL", &Deployment::chatModel, ""},
    {"VELDRA_OPENAI_API_KEY", &Deployment::chatKey, ""},
    {"VELDRA_CA_BUNDLE", &Deployment::caBundle, ""},
};

// A value as pasted from a web page or a shell file: a byte-order mark or
// zero-width space and one pair of quotes around it are not part of a key.
QString cleaned(QString value) {
    // Removed before trimming, since trimmed() does not count these characters as white space and
    // would stop at them.
    value.remove(QChar(0xFEFF));
    value.remove(QChar(0x200B));
    value = value.trimmed();
    // The size test keeps a lone quote from matching itself. "abc" in quotes has size 5, so mid(1,
    // 3) gives abc; unmatched quotes stay.
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

QString kindOf(const QString& path) {
    // QFileInfo follows links, so a link whose target is gone counts as not existing.
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("是文件夹");
    if (!info.exists())
        return QStringLiteral("不存在");
    return QStringLiteral("是设备或管道");
}

void warnAbout(const QString& text) {
    notice = text;
    std::fprintf(stderr, "veldra: %s\n", qUtf8Printable(text));
}

// A missing, refused or unopenable file gives an empty table, so the caller goes on to its
// fallbacks. For a repeated key the last line wins.
QHash<QString, QString> readCredentialsFile(const QString& path) {
    QHash<QString, QString> values;
    const QFileInfo info(path);
    // exists() is false for a dangling link as well; the second test lets that case through to the
    // warning below, while a plainly absent file stays silent.
    if (!info.exists() && !info.isSymLink())
        return values;
    // A FIFO or a device would hold every start (even --version) on its open.
    if (!info.isFile()) {
        const QString target = info.symLinkTarget();
        warnAbout(
            info.isSymLink()
                ? QStringLiteral("凭据文件 %1 是指向 %2 的链接，%2 不是普通文件（%3），已忽略")
                      .arg(path, target, kindOf(target))
                : QStringLiteral("凭据文件 %1 不是普通文件（%2），已忽略").arg(path, kindOf(path)));
        return values;
    }
    QFile file(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                        QFileDevice::WriteOther;
    // One of these bits is enough: mode 0640 is refused, 0600 passes. The test precedes open(), so
    // a refused file is not read.
    if (file.permissions() & others) {
        warnAbout(
            QStringLiteral("凭据文件 %1 可被其他用户读取，已忽略；请执行 chmod 600 %1").arg(path));
        return values;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one with nothing before it (0).
        if (eq <= 0)
            continue;
        // Splits at the first "=", so a value may contain more: K=ab== gives ab==.
        values.insert(cleaned(line.left(eq)), cleaned(line.mid(eq + 1)));
    }
    return values;
}

} // namespace

bool Deployment::hasOnlineCredentials() const {
    return (!apiKey.isEmpty() && !secretKey.isEmpty()) ||
           (!tencentAppId.isEmpty() && !tencentAppKey.isEmpty());
}

const Deployment& deployment() {
    return current;
}

QString credentialsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/veldra/credentials");
}

Deployment loadDeployment(const QProcessEnvironment& env, const QString& credentialsFile) {
    // Read even when the environment supplies everything, so a warning about the file can arise in
    // either case.
    const QHash<QString, QString> fromFile = readCredentialsFile(credentialsFile);
    Deployment d;
    for (const Variable& v : variables) {
        const QString name = QLatin1String(v.name);
        QString value = cleaned(env.value(name));
        if (value.isEmpty())
            value = fromFile.value(name);
        if (value.isEmpty())
            value = QLatin1String(v.fallback);
        d.*(v.field) = value;
    }
    return d;
}

QString deploymentNotice() {
    return notice;
}

void setUp() {
    notice.clear();
    current = loadDeployment(QProcessEnvironment::systemEnvironment(), credentialsFilePath());
    secretMask::forgetAll();
    for (const QString* secret :
         {&current.apiKey, &current.secretKey, &current.tencentAppKey, &current.baiduFanyiKey,
          &current.deeplKey, &current.libreTranslateKey, &current.chatKey})
        secretMask::remember(*secret);
}

QString masked(const QString& secret) {
    return secretMask::masked(secret);
}

} // namespace presets
