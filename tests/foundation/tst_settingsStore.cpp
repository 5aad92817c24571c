// The settings store: where the file lives, round trips, missing keys, and
// files at its path that must be neither trusted nor written through.
#include "settings/ini.h"
#include "tests/support/testMain.h"

#include <QLockFile>

#include <sys/stat.h>

namespace {

// Points the configuration folder at a fresh one for one test.
class OwnConfig {
public:
    // m_dir is made before this body runs, so the variable can point at it at once. The veldra
    // folder is made here too, because tests put links, FIFOs and files into it before they call
    // ini::init().
    OwnConfig()
        : m_old(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        QDir(m_dir.path()).mkpath(QStringLiteral("veldra"));
    }
    // The store lets go of its working copy before the folder goes.
    ~OwnConfig() {
        ini::close();
        qputenv("XDG_CONFIG_HOME", m_old);
    }
    OwnConfig(const OwnConfig&) = delete;
    OwnConfig& operator=(const OwnConfig&) = delete;
    QString folder() const { return m_dir.filePath(QStringLiteral("veldra")); }
    QString file() const { return folder() + QStringLiteral("/data.bin"); }
    QString outside() const { return m_dir.filePath(QStringLiteral("someone-elses.txt")); }
    // Names of the entries that were set aside, without their folder. QDir::System is needed
    // because a moved FIFO or a link to a device is no regular file and would be missing from the
    // list under QDir::Files alone.
    QStringList setAside() const {
        return QDir(folder()).entryList({QStringLiteral("data.bin.damaged-*")},
                                        QDir::Files | QDir::System | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// The bytes on disk, read past the store. A file that cannot be opened gives an empty array, the
// same as an empty file, so callers compare with content that is not empty.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void userConfigFolderByDefault() {
        ini::init();
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/veldra/data.bin";
        QCOMPARE(ini::filePath(), expected);
        QVERIFY(!QFileInfo::exists(QStringLiteral("data/data.bin")));
    }

    // The second init() stands for a restart, so the values have to come back from disk. The raw
    // read at the end shows that the change reached the file at filePath() itself as a plain INI
    // line, not just the store's working copy.
    void roundTripSurvivesRestart() {
        ini::init();
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+A"));
        ini::setValue(QStringLiteral("engine"), QStringLiteral("baidu"));
        ini::init(); // as a new run would
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+A"));
        QCOMPARE(ini::getValue(QStringLiteral("engine")), QStringLiteral("baidu"));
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

    // A data/data.bin under the current folder is taken before the one in the user's configuration
    // folder, so the test has to change the current folder of the whole process for a while.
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
        // Results are gathered first and compared last: QCOMPARE returns from the function on
        // failure, which would leave later tests in a temporary folder that is gone. The store is
        // closed while that folder still exists.
        const QString used = ini::filePath();
        const QString chord = ini::getValue(ini::iniData.chord);
        ini::close();
        QDir::setCurrent(old);
        // The path is found relative to the current folder but reported as an absolute one.
        QCOMPARE(used, dir.filePath(QStringLiteral("data/data.bin")));
        QCOMPARE(chord, QStringLiteral("Shift+F1"));
    }

    // A link at the path is read through, but replaced by the first write:
    // the file it points to stays as it was.
    void linkAtPathIsReplacedNotFollowed() {
        OwnConfig config;
        QFile target(config.outside());
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("[General]\nchord=Ctrl+F9\n");
        target.close();
        QVERIFY(QFile::link(config.outside(), config.file()));
        ini::init();
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+F9"));
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+Q"));
        // The write went to the path and not through the link: the bytes outside still hold
        // Ctrl+F9, while data.bin is now a regular file with Ctrl+Alt+Q.
        QCOMPARE(contentOf(config.outside()), QByteArray("[General]\nchord=Ctrl+F9\n"));
        const QFileInfo written(config.file());
        QVERIFY(!written.isSymLink());
        QVERIFY(written.isFile());
        QVERIFY(contentOf(config.file()).contains("chord=Ctrl+Alt+Q"));
        // The new file must give other users neither read nor write access. The mask leaves out
        // the group's bits, so these are not tested.
        QCOMPARE(written.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // What cannot serve as a settings file is kept aside as it was, and the
    // defaults serve; the next write starts a sound file.
    void unusableFileIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("unclosed section") << QStringLiteral("malformed");
        QTest::newRow("a line without =") << QStringLiteral("no equals");
        QTest::newRow("random bytes") << QStringLiteral("random");
        QTest::newRow("link to a device") << QStringLiteral("device");
        QTest::newRow("far larger than settings") << QStringLiteral("huge");
    }
    // Each kind is put at the settings path before init(), then followed through three stages: the
    // start that sets it aside, the first write, and a second start that must find nothing left to
    // report.
    void unusableFileIsSetAside() {
        QFETCH(QString, kind);
        OwnConfig config;
        const QByteArray malformed = "[General\nchord=Ctrl+F1\n";
        if (kind == QLatin1String("fifo")) {
            // A plain open of a FIFO for reading waits until someone writes to it, so a store that
            // opened the path without looking at its type first would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(config.file()).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // Reading /dev/zero never reaches an end, so a store that followed the link and read
            // the whole file would not come back.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), config.file()));
        } else {
            // The remaining four kinds are regular files. The unclosed section is the starting
            // content and the other three replace it. The file closes at the end of this block, so
            // its bytes are on disk before init() reads them.
            QFile file(config.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes = malformed;
            // Four bytes repeated 1 << 19 times make 2097152 bytes, or 2 MiB. Every line is valid
            // INI, so size is the one reason to refuse this file.
            if (kind == QLatin1String("huge"))
                bytes = QByteArray("a=b\n").repeated(1 << 19);
            else if (kind == QLatin1String("no equals"))
                bytes = "[General]\nchord=Ctrl+F1\nnot a setting\n";
            else if (kind == QLatin1String("random"))
                bytes = QByteArray::fromHex("8f00ff13c2a9e01b7f5a3cfe0d0a99");
            file.write(bytes);
        }
        ini::init();
        // Ctrl+F1 stands in two of the files, yet no part of a refused file is used: the chord
        // reads as empty.
        QCOMPARE(ini::getValue(ini::iniData.chord), QString());
        const QStringList aside = config.setAside();
        QCOMPARE(aside.size(), 1);
        const QString notice = ini::startNotice();
        // The notice must name the file that was set aside, so that the user can find it, and say
        // that the default settings are in use.
        QVERIFY2(notice.contains(aside.first()) && notice.contains(QStringLiteral("默认设置")),
                 qPrintable(notice));
        const QString asidePath = config.folder() + QLatin1Char('/') + aside.first();
        if (kind == QLatin1String("malformed"))
            QCOMPARE(contentOf(asidePath), malformed);
        // The link itself was moved, still pointing at the device; its target was not copied or
        // touched.
        if (kind == QLatin1String("device"))
            QCOMPARE(QFileInfo(asidePath).symLinkTarget(), QStringLiteral("/dev/zero"));

        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+F2"));
        // isFile() follows links, so the second check is needed to tell a regular file from a link
        // to one.
        QVERIFY(QFileInfo(config.file()).isFile() && !QFileInfo(config.file()).isSymLink());
        ini::init();
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+F2"));
        // The second start finds a sound file, so it has nothing to say and sets nothing more
        // aside: the count stays at one.
        QCOMPARE(ini::startNotice(), QString());
        QCOMPARE(config.setAside().size(), 1);
    }

    // A settings folder that cannot be written (a read-only home): the run
    // starts with defaults, says so, and takes changes without failing.
    void unwritableFolderStartsWithDefaults() {
        QTemporaryDir dir;
        // The configuration folder is given as a regular file. No folder can be made below a file,
        // even by root, whom permission bits would not stop.
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile(blocker).open(QIODevice::WriteOnly);
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
        ini::init();
        // Put back before the first check, since a failing check leaves the function at once and
        // later tests read this variable.
        qputenv("XDG_CONFIG_HOME", old);
        QVERIFY2(ini::startNotice().contains(QStringLiteral("设置和历史记录都不会保存")),
                 qPrintable(ini::startNotice()));
        // With nowhere to save, a change still has to hold for the rest of the run.
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+F3"));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+F3"));
    }

    // The working copy sits beside the settings; one left by a run that
    // ended without cleaning up goes at the next start, one a running Veldra
    // holds stays.
    // The file as the version before identifiers wrote it: labels become
    // identifiers once, in the file too, and the direction its two languages.
    void labelsBecomeIdentifiers_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("after"); // key=value, sorted
        // Each label maps to one identifier, as 离线OCR to offline and 英文 to en. The single
        // direction 中文→日语 is split into source zh and target ja, and its own key goes. Keys
        // without a label, such as chord, pass through unchanged.
        QTest::newRow("the choices of 3.82")
            << QByteArray("[General]\nchord=Ctrl+Alt+A\ncopyResult=false\ndirection=中文→日语\n"
                          "engine=离线OCR\nlanguage=英文\ntranslator=微软翻译\n")
            << QStringList{"chord=Ctrl+Alt+A",    "copyResult=false",      "engine=offline",
                           "language=en",         "translation/source=zh", "translation/target=ja",
                           "translator=microsoft"};
        // Keys in [General] are read without a prefix, those in another section with its name in
        // front, so source under [translation] is translation/source.
        QTest::newRow("identifiers stay")
            << QByteArray("[General]\nengine=sogou\nlanguage=zh+en\ntranslator=auto\n"
                          "[translation]\nsource=ko\ntarget=zh\n")
            << QStringList{"engine=sogou", "language=zh+en", "translation/source=ko",
                           "translation/target=zh", "translator=auto"};
        // Unknown labels leave no key behind, not even an empty one, so the expected list is
        // empty.
        QTest::newRow("unknown labels give way to the defaults")
            << QByteArray("[General]\nengine=OCR\nlanguage=火\ndirection=x\n") << QStringList();
    }
    void labelsBecomeIdentifiers() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, after);
        OwnConfig config;
        QFile file(config.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        ini::init();
        // Lists the keys that hold a value, skipping those whose value is null. The old direction
        // key is among the names, so one left behind would show up as an extra pair. Sorting makes
        // the result independent of the order of names here.
        const auto stored = [] {
            QStringList pairs;
            for (const char* name : {"chord", "copyResult", "engine", "language", "direction",
                                     "translation/source", "translation/target", "translator"}) {
                const QString key = QLatin1String(name);
                if (!ini::value(key).isNull())
                    pairs << key + u'=' + ini::getValue(key);
            }
            pairs.sort();
            return pairs;
        };
        QCOMPARE(stored(), after);
        // Written back: the next start reads the identifiers from the file.
        const QByteArray written = contentOf(config.file());
        // Among the rows, just the first expects engine=offline, so these checks of the raw file
        // run for it alone: the identifier is in and the direction is out before any setValue()
        // call.
        if (after.contains(QStringLiteral("engine=offline"))) {
            QVERIFY2(written.contains("engine=offline"), written.constData());
            QVERIFY(!written.contains("direction"));
        }
        // A second start over the converted file must change nothing.
        ini::init();
        QCOMPARE(stored(), after);
    }

    // The working copy and its lock go when the application object ends,
    // before anything removes the folder they sit in (a test's home), and
    // the store opens again afterwards.
    void releasedWhenTheApplicationEnds() {
        OwnConfig config;
        // The folder names begin with a dot, so QDir::Hidden is needed to see them.
        const auto workFolders = [&config] {
            return QDir(config.folder())
                .entryList({QStringLiteral(".veldra-settings-*")}, QDir::Dirs | QDir::Hidden);
        };
        {
            // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both
            // are declared before it and outlive it. The inner block ends the application while
            // config and its folder still exist.
            int argc = 1;
            char name[] = "tst_settingsStore";
            char* argv[] = {name, nullptr};
            QCoreApplication application(argc, argv);
            ini::init();
            ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+F4"));
            QCOMPARE(workFolders().size(), 1);
        }
        QCOMPARE(workFolders(), QStringList());
        // After the release, a read throws until init() opens the store again; it does not quietly
        // return an empty value.
        QVERIFY_EXCEPTION_THROWN(ini::getValue(ini::iniData.chord), std::runtime_error);
        ini::init();
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+F4"));
        ini::close();
        QCOMPARE(workFolders(), QStringList());
    }

    // Files with choices this version cannot take: the run starts with the
    // defaults in their place and says once what it set aside; what it can
    // read it keeps, and every later change is saved.
    void choicesItCannotTake_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("after"); // key=value, sorted
        QTest::addColumn<QString>("notice");    // part of it; empty: no notice
        // The known chord stays, while the three unknown choices are dropped and named together in
        // one notice, joined by 、.
        QTest::newRow("unknown identifiers")
            << QByteArray("[General]\nchord=Ctrl+F1\nengine=klingon\nlayout=spiral\n"
                          "translator=babelfish\n")
            << QStringList{"chord=Ctrl+F1"}
            << "engine=klingon、layout=spiral、translator=babelfish";
        // Case is no error: OFFLINE is taken as offline and ZH+EN as zh+en, without a notice.
        QTest::newRow("identifiers in another case")
            << QByteArray("[General]\nengine=OFFLINE\nlanguage=ZH+EN\nlayout=Table\n"
                          "translator=DeepL\n[translation]\nsource=AUTO\ntarget=JA\n")
            << QStringList{"engine=offline",          "language=zh+en",        "layout=table",
                           "translation/source=auto", "translation/target=ja", "translator=deepl"}
            << QString();
        // A side that is already set wins over the old direction: source stays ko, and 中文→日语 fills
        // in just the missing target with ja.
        QTest::newRow("half migrated")
            << QByteArray("[General]\nengine=offline\nlanguage=英文\ndirection=中文→日语\n"
                          "[translation]\nsource=ko\n")
            << QStringList{"engine=offline", "language=en", "translation/source=ko",
                           "translation/target=ja"}
            << QString();
        QTest::newRow("labels of a newer version")
            << QByteArray("[General]\nengine=超级OCR\nlanguage=火星文\ntranslator=量子翻译\n")
            << QStringList() << "engine=超级OCR、language=火星文、translator=量子翻译";
        // zh+en is a valid value for language, as the rows above show, but a translation side
        // takes one language.
        QTest::newRow("a language for no side") << QByteArray("[translation]\ntarget=zh+en\n")
                                                << QStringList() << "translation/target=zh+en";
        // The last of the two lines counts, so engine is offline, and the notice says that the key
        // was written 2 times.
        QTest::newRow("the same key twice")
            << QByteArray("[General]\nengine=baidu\nengine=offline\n")
            << QStringList{"engine=offline"} << "engine 写了 2 次";
        // The three mark bytes stand before the first section header and must be skipped, or that
        // header would not be read as one.
        QTest::newRow("a byte order mark, as some editors write")
            << QByteArray("\xef\xbb\xbf[General]\nchord=Ctrl+F1\nengine=baidu\n")
            << QStringList{"chord=Ctrl+F1", "engine=baidu"} << QString();
        QTest::newRow("a serialised value where a choice belongs")
            << QByteArray("[General]\nengine=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QRect)\n")
            << QStringList() << "engine";
    }
    void choicesItCannotTake() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, after);
        QFETCH(QString, notice);
        OwnConfig config;
        QFile file(config.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        ini::init();
        // Unlike an unusable file, one with single bad choices stays in place: nothing is renamed,
        // and the other values in it are kept.
        QCOMPARE(config.setAside(), QStringList());
        const auto stored = [] {
            QStringList pairs;
            for (const char* name : {"chord", "engine", "language", "layout", "translation/source",
                                     "translation/target", "translator"}) {
                const QString key = QLatin1String(name);
                if (!ini::value(key).isNull())
                    pairs << key + u'=' + ini::getValue(key);
            }
            pairs.sort();
            return pairs;
        };
        QCOMPARE(stored(), after);
        if (notice.isEmpty())
            QCOMPARE(ini::startNotice(), QString());
        else
            QVERIFY2(ini::startNotice().contains(notice), qPrintable(ini::startNotice()));
        // A change to a key that stored() does not list, so the last comparison still holds.
        // Saving it must work, and the next start must not repeat the notice.
        ini::setValue(ini::iniData.copyResult, false);
        ini::init(); // as the next run
        QCOMPARE(ini::startNotice(), QString());
        QCOMPARE(ini::value(ini::iniData.copyResult).toBool(), false);
        QCOMPARE(stored(), after);
    }

    // Two leftovers are laid out: one without a lock, as after a killed run, and one whose
    // owner.lock is held for the whole test. The first also contains a file, so removing it takes
    // more than deleting an empty folder.
    void workingCopiesDoNotPileUp() {
        OwnConfig config;
        QDir folder(config.folder());
        QVERIFY(folder.mkpath(QStringLiteral(".veldra-settings-killed")));
        QFile(folder.filePath(QStringLiteral(".veldra-settings-killed/data.bin")))
            .open(QIODevice::WriteOnly);
        QVERIFY(folder.mkpath(QStringLiteral(".veldra-settings-running")));
        QLockFile running(folder.filePath(QStringLiteral(".veldra-settings-running/owner.lock")));
        QVERIFY(running.tryLock(0));
        ini::init();
        const QStringList left =
            folder.entryList({QStringLiteral(".veldra-settings-*")}, QDir::Dirs | QDir::Hidden);
        // The two are the locked folder and the one that init() has just made for itself.
        QCOMPARE(left.size(), 2);
        QVERIFY(left.contains(QStringLiteral(".veldra-settings-running")));
        QVERIFY(!left.contains(QStringLiteral(".veldra-settings-killed")));
        // Nor may a working copy land in the temporary folder, since it belongs beside the
        // settings.
        const QStringList inTemporary = QDir::temp().entryList(
            {QStringLiteral("*veldra-settings-*")}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(inTemporary, QStringList());
    }
};

// releasedWhenTheApplicationEnds makes its own QCoreApplication, and Qt allows one at a time, so
// no other may exist while these tests run.
VELDRA_TEST_MAIN_NOAPP(SettingsTest)
#include "tst_settingsStore.moc"
