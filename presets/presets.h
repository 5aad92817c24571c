#pragma once

#include <QProcessEnvironment>
#include <QString>

// Built-in constants of the program, and the deployment settings (service
// credentials and hosts) that have no built-in value.
namespace presets {

inline const QString appVision = QStringLiteral("V3.82");
inline const QString oldiniFolderPath = QStringLiteral("C:/ProgramData/VLD/");
inline const QString newIniPath = QStringLiteral("./data/data.bin");
inline const QString v38iniComputer = QStringLiteral("C:/ProgramData/VLD/data.bin");
inline const QString v38iniLocal = QStringLiteral("./data/data.bin");
inline const QString iniComputer = v38iniComputer;
inline const QString iniLocal = v38iniLocal;
inline const QString iniName = QStringLiteral("data.bin");
inline const QString wechatNum = QStringLiteral("Inkwharf");
inline const QString appName = QStringLiteral("Veldra ") + appVision + QStringLiteral(" (Orlin)");
inline const QString adWords = QStringLiteral("关注微信公众号");
inline const QString shortcutName = QStringLiteral("Internet Explorer");
inline const QString shortcutDir =
    QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe ");

// Display names of the OCR engines; also the values of the engine selector.
namespace ocrName {
inline const QString baiduOcr = QStringLiteral("百度OCR");
inline const QString uploadReader = QStringLiteral("搜狗OCR");
inline const QString signedReader = QStringLiteral("腾讯OCR");
} // namespace ocrName

// Settings of the deployment: credentials and service hosts. Read once at
// module set-up from the environment, falling back to the user's private
// credentials file.
struct Deployment {
    QString appId;     // Baidu application id
    QString apiKey;    // Baidu API key
    QString secretKey; // Baidu secret key
    QString tencentAppId;
    QString tencentAppKey;
    QString baiduHost;
    QString tencentHost;
    QString sogouHost;
    QString translateHost; // Google's gtx form
    // Translation services: hosts, and the user's own keys where one is needed.
    QString googleDictHost;
    QString microsoftTranslateHost;
    QString transmartHost;
    QString baiduFanyiHost;
    QString baiduFanyiAppId;
    QString baiduFanyiKey;
    QString deeplHost; // empty: chosen by the kind of key
    QString deeplKey;
    QString libreTranslateUrl; // empty: not configured
    QString libreTranslateKey;
    QString chatUrl;   // an OpenAI-compatible endpoint; empty: not configured
    QString chatModel; // the model it is asked for
    QString chatKey;   // optional
    QString caBundle;  // extra certificates trusted besides the system's

    bool hasOnlineCredentials() const;
};

const Deployment& deployment();

inline const QString& appId() {
    return deployment().appId;
}
inline const QString& apiKey() {
    return deployment().apiKey;
}
inline const QString& secretKey() {
    return deployment().secretKey;
}

// "<config>/veldra/credentials": KEY=VALUE lines with the variable names.
QString credentialsFilePath();

// Reads the deployment settings. Environment variables win over the file; a
// file that others than its owner may read, or that is not a regular file (a
// FIFO would block), is ignored, with a notice.
Deployment loadDeployment(const QProcessEnvironment& env, const QString& credentialsFile);

// What the last set-up has to tell the user about the credentials file (not a
// regular file, readable by others); empty when nothing. Also written to
// standard error.
QString deploymentNotice();

// Module set-up; may be called again (tests change the environment).
void setUp();

// Shows at most the last four characters of a secret.
QString masked(const QString& secret);

} // namespace presets
