// The settings store: where the file lives, round trips, missing keys.
#include "settings/ini.h"
#include "tests/support/testMain.h"

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void userConfigFolderByDefault() {
        ini::init();
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/veldra/data.bin";
        QCOMPARE(ini::filePath(), expected);
        QVERIFY(!QFileInfo::exists(QStringLiteral("data/data.bin")));
    }

    void roundTripSurvivesRestart() {
        ini::init();
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+A"));
        ini::setValue(QStringLiteral("engine"), QStringLiteral("百度OCR"));
        ini::init(); // as a new run would
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+A"));
        QCOMPARE(ini::getValue(QStringLiteral("engine")), QStringLiteral("百度OCR"));
        QFile file(ini::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("chord=Ctrl+Alt+A"));
    }

    void neverWrittenKeyIsEmpty() {
        ini::init();
        QCOMPARE(ini::getValue(QStringLiteral("never/written")), QString());
        QVERIFY(!ini::getValue(QStringLiteral("never/written")).isNull() ||
                ini::getValue(QStringLiteral("never/written")).isEmpty());
    }

    void portableFileInWorkingDirectoryWins() {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("data"));
        QFile f(QStringLiteral("data/data.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nchord=Shift+F1\n");
        f.close();
        ini::init();
        const QString used = ini::filePath();
        const QString chord = ini::getValue(ini::iniData.chord);
        QDir::setCurrent(old);
        QCOMPARE(used, dir.filePath(QStringLiteral("data/data.bin")));
        QCOMPARE(chord, QStringLiteral("Shift+F1"));
    }

    void unusableFolderFailsInit() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile(blocker).open(QIODevice::WriteOnly);
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
        QVERIFY_EXCEPTION_THROWN(ini::init(), std::runtime_error);
        qputenv("XDG_CONFIG_HOME", old);
    }
};

VELDRA_TEST_MAIN_NOAPP(SettingsTest)
#include "tst_settingsStore.moc"
