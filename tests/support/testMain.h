#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace testSupport {

// Points the configuration, data, runtime and temporary folders at a fresh
// private folder, so no test reads or writes the real user's files. Call before
// any module set-up.
inline QTemporaryDir& isolate() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/veldra-test-XXXXXX"));
    static bool done = false;
    if (!done) {
        done = true;
        const QByteArray root = home.path().toLocal8Bit();
        for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
            QDir(home.path()).mkpath(QString::fromLatin1(sub));
        setenv("HOME", root.constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        setenv("TMPDIR", (root + "/tmp").constData(), 1);
        // Test services listen on 127.0.0.1 only; never send them through a proxy.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        // Translation tries several services on its own: every one of them
        // points at a closed local port unless a test starts its fake, and
        // no key or server of the user's comes along.
        for (const char* host :
             {"VELDRA_TRANSLATE_HOST", "VELDRA_GOOGLE_DICT_HOST", "VELDRA_MICROSOFT_TRANSLATE_HOST",
              "VELDRA_TRANSMART_HOST", "VELDRA_BAIDU_FANYI_HOST", "VELDRA_DEEPL_HOST"})
            setenv(host, "127.0.0.1:1", 1);
        for (const char* own :
             {"VELDRA_BAIDU_FANYI_APP_ID", "VELDRA_BAIDU_FANYI_KEY", "VELDRA_DEEPL_KEY",
              "VELDRA_LIBRETRANSLATE_URL", "VELDRA_LIBRETRANSLATE_KEY"})
            unsetenv(own);
    }
    return home;
}

} // namespace testSupport

// Like QTEST_MAIN, with isolation and module set-up done first. `setUp` is a
// function run before the application object exists.
#define VELDRA_TEST_MAIN_WITH(TestObject, setUp)                                                   \
    int main(int argc, char** argv) {                                                              \
        testSupport::isolate();                                                                    \
        setUp();                                                                                   \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// For tests that must create the application object themselves.
#define VELDRA_TEST_MAIN_NOAPP(TestObject)                                                         \
    int main(int argc, char** argv) {                                                              \
        testSupport::isolate();                                                                    \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
