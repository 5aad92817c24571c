#pragma once

#include "tests/support/closedServices.h"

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
        // Test services listen on 127.0.0.1 only.
        closeTranslationServices();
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
