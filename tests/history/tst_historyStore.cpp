// The history store: round trip, newest first, search, the limit, deleting,
// a damaged file moved aside, and a writer killed mid-write.
#include "settings/historyLog.h"
#include "settings/historyStore.h"
#include "settings/ini.h"
#include "tests/support/testMain.h"

#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <stdexcept>

#include <sys/stat.h>

namespace {

// Entries made in quick succession can carry the same millisecond, so the order the tests expect
// has to follow from insertion, not from the time alone.
history::Entry entry(const QString& text, const QString& translation = QString()) {
    history::Entry e;
    e.time = QDateTime::currentDateTime();
    e.engine = QStringLiteral("离线OCR");
    e.language = QStringLiteral("中英");
    e.text = text;
    e.translation = translation;
    return e;
}

QStringList texts(const QList<history::Entry>& entries) {
    QStringList out;
    for (const history::Entry& e : entries)
        out << e.text;
    return out;
}

// The counter gives each call a folder of its own: h1, h2 and so on. The folder is not created
// here; tests that put something at the path first have to make it themselves.
QString freshPath() {
    static int n = 0;
    return testSupport::isolate().filePath(QStringLiteral("h%1/history.sqlite").arg(++n));
}

// QDir::System lets a FIFO that was put aside be found too.
QStringList setAside(const QString& path) {
    return QDir(QFileInfo(path).absolutePath())
        .entryList({QStringLiteral("*.damaged-*")}, QDir::Files | QDir::System);
}

// lstat describes a link itself, not its target. The mask drops the file type, so 0100600 becomes
// 0600. If the call fails, the zeroed struct gives 0, which equals none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Whether `work` fails with the message of a file held by another program.
template <typename Work>
bool failsAsBusy(Work work) {
    // Work that succeeds gives false, and so does a runtime_error with another message. Exceptions
    // of other types pass through and fail the test.
    try {
        work();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what()).contains(QStringLiteral("正被其他程序占用"));
    }
    return false;
}

// Run as a child: adds entries until killed.
int writeForever(const QString& path) {
    history::Store store(path);
    // The loop has no end; only a kill stops it. Each text repeats its own number 200 times, so a
    // reader can tell a whole entry from a torn one without knowing how far the writer got.
    for (int i = 0;; ++i)
        store.add(entry(QStringLiteral("line %1 ").arg(i).repeated(200)), 50);
}

} // namespace

class HistoryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void defaultPathFollowsXdgDataHome() {
        QCOMPARE(history::defaultPath(),
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/veldra/history.sqlite"));
    }

    void roundTripNewestFirstAndSurvivesReopen() {
        const QString path = freshPath();
        QImage picture(800, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        history::Entry first = entry(QStringLiteral("第一条\nsecond line"));
        first.thumbnail = history::thumbnailOf(picture);
        // A fixed time with 250 ms, to show that the milliseconds survive storage as well.
        first.time = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250));
        {
            history::Store store(path);
            QVERIFY(store.movedAside().isEmpty());
            const qint64 id = store.add(first, 1000);
            store.add(entry(QStringLiteral("第二条")), 1000);
            // Set by id after a second entry was added, so changing the newest entry instead would
            // show below.
            store.setTranslation(id, QStringLiteral("the first"));
        }
        history::Store again(path); // as the next run would
        const QList<history::Entry> all = again.search(QString());
        QCOMPARE(texts(all), QStringList({QStringLiteral("第二条"), first.text}));
        const history::Entry& back = all.last();
        QCOMPARE(back.time, first.time);
        QCOMPARE(back.engine, first.engine);
        QCOMPARE(back.language, first.language);
        QCOMPARE(back.translation, QStringLiteral("the first"));
        const QImage thumb = QImage::fromData(back.thumbnail, "PNG");
        // 800 x 100 scaled by 0.3 gives 240 x 30: the proportions are kept.
        QCOMPARE(thumb.size(), QSize(240, 30));
    }

    void search_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty: all, newest first")
            << "" << QStringList{"50% off", "a_b", "Hello World", "你好世界"};
        QTest::newRow("chinese") << "世界" << QStringList{"你好世界"};
        QTest::newRow("any letter case") << "hello" << QStringList{"Hello World"};
        QTest::newRow("in the translation") << "hi there" << QStringList{"你好世界"};
        // In an SQL LIKE pattern % matches any text, so without escaping this needle would find
        // all four entries.
        QTest::newRow("percent taken literally") << "%" << QStringList{"50% off"};
        // _ stands for any one character in LIKE and would likewise match every entry here.
        QTest::newRow("underscore taken literally") << "_" << QStringList{"a_b"};
        // Pasted into the statement, a quote would end the SQL string and break the query. It has
        // to be an ordinary needle that finds nothing.
        QTest::newRow("quote") << "'" << QStringList{};
        QTest::newRow("nothing") << "absent" << QStringList{};
    }
    void search() {
        QFETCH(QString, needle);
        QFETCH(QStringList, found);
        history::Store store(freshPath());
        // Added in the reverse of the order that the first row expects, since results come newest
        // first.
        store.add(entry(QStringLiteral("你好世界"), QStringLiteral("Hi there")), 1000);
        store.add(entry(QStringLiteral("Hello World")), 1000);
        store.add(entry(QStringLiteral("a_b")), 1000);
        store.add(entry(QStringLiteral("50% off")), 1000);
        QCOMPARE(texts(store.search(needle)), found);
    }

    void limitDropsTheOldest() {
        history::Store store(freshPath());
        // Seven entries under a limit of 5: adding 6 drops 1, and adding 7 drops 2.
        for (int i = 1; i <= 7; ++i)
            store.add(entry(QString::number(i)), 5);
        QCOMPARE(texts(store.search(QString())), QStringList({"7", "6", "5", "4", "3"}));
        // Five entries plus this one make six, and four go in a single call. Trimming one per add
        // would leave too many.
        store.add(entry(QStringLiteral("8")), 2); // a lowered limit applies at once
        QCOMPARE(texts(store.search(QString())), QStringList({"8", "7"}));
    }

    void removeOneAndClear() {
        history::Store store(freshPath());
        store.add(entry(QStringLiteral("keep")), 10);
        const qint64 id = store.add(entry(QStringLiteral("drop")), 10);
        store.remove(id);
        QCOMPARE(texts(store.search(QString())), QStringList{"keep"});
        store.clear();
        QCOMPARE(store.count(), 0);
    }

    void damagedFileMovedAside_data() {
        // The content also selects how the file is made: empty builds a database with a foreign
        // table, "truncate" builds a real history and overwrites part of it, and anything else is
        // written as it stands.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray("this is not SQLite at all\n").repeated(200);
        QTest::newRow("foreign table") << QByteArray();
        QTest::newRow("truncated") << QByteArray("truncate");
    }
    void damagedFileMovedAside() {
        QFETCH(QByteArray, content);
        const QString path = freshPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (content.isEmpty()) {
            // A database whose "entries" is something else.
            {
                // The connection lives in an inner block because Qt wants no QSqlDatabase object
                // left in use when removeDatabase() is called.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery(db).exec(QStringLiteral("CREATE TABLE entries (x INTEGER)"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (content == "truncate") {
            {
                // The block closes the store before the file is damaged, so that it does not write
                // to the file afterwards.
                history::Store store(path);
                for (int i = 0; i < 200; ++i)
                    store.add(entry(QStringLiteral("x").repeated(500)), 1000);
            }
            QFile file(path);
            // With more than 40000 bytes, the 4096 written from the middle stay inside the file:
            // they overwrite data and do not extend it.
            QVERIFY(file.size() > 40000);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            file.write(QByteArray(4096, '\xA5')); // a damaged page in the middle
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        // With the damaged page the start of the file is still a valid SQLite header, so the
        // constructor has to look further than that to notice.
        history::Store store(path);
        QVERIFY(!store.movedAside().isEmpty());
        QFile aside(store.movedAside());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), before); // kept as it was, for the user
        QCOMPARE(store.count(), 0);
        store.add(entry(QStringLiteral("fresh")), 10);
        QCOMPARE(texts(store.search(QString())), QStringList{"fresh"});
    }

    // A file another program holds is waited for, then this entry is skipped
    // with a message: the file is no damage, and the other program's
    // transaction still commits.
    void lockedFileIsNotDamage() {
        const QString path = freshPath();
        history::Store store(path);
        store.add(entry(QStringLiteral("ours")), 10);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
            other.setDatabaseName(path);
            QVERIFY(other.open());
            // An exclusive transaction keeps the other connections from writing until it ends.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            // Translation and thumbnail are left out, so the table has to accept rows without
            // them.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral(
                "INSERT INTO entries (time, engine, language, text) VALUES ('t', 'e', 'l', "
                "'theirs')")));
            QVERIFY(failsAsBusy([&] { store.add(entry(QStringLiteral("skipped")), 10); }));
            // Opening a store has to report the lock too. Taking it for damage would move the file
            // away from under the other program's transaction.
            QVERIFY(failsAsBusy([&] { history::Store another(path); }));
            QVERIFY(setAside(path).isEmpty());
            QVERIFY(other.commit());
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        // The same store object goes on working after its failed add. The skipped entry is not
        // made up for later, so it is missing from the list below.
        store.add(entry(QStringLiteral("later")), 10);
        QCOMPARE(texts(store.search(QString())), QStringList({"later", "theirs", "ours"}));
    }

    // Everything the user recognised is for the user's eyes only.
    void folderAndFileArePrivate_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new") << false;
        QTest::newRow("existing, open to others") << true;
    }
    void folderAndFileArePrivate() {
        QFETCH(bool, existing);
        const QString path = freshPath();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        // chmod is not subject to the umask, so the folder really is open to others before the
        // store sees it.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        if (existing) {
            // The temporary store is gone at the end of this statement, so the file is loosened
            // only after it is closed.
            history::Store(path).add(entry(QStringLiteral("before")), 10);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
        history::Store store(path);
        store.add(entry(QStringLiteral("secret")), 10);
        // In both rows the store has to tighten what it finds: 0755 to 0700 for the folder and, in
        // the second row, 0644 to 0600 for the file.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    // What stands at the path and is no file of ours is put aside, never
    // opened: SQLite would write through a link, and a FIFO would hold it.
    void nonFileAtPathIsSetAside_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("link to another file") << false;
        QTest::newRow("FIFO") << true;
    }
    void nonFileAtPathIsSetAside() {
        QFETCH(bool, fifo);
        const QString path = freshPath();
        // The suffix joins the folder's name, so this file lies beside the folder and not in it.
        const QString elsewhere = QFileInfo(path).absolutePath() + QStringLiteral("-theirs");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // A valid history database, so opening it through the link would succeed. Only a look at
        // what stands at the path can refuse it.
        history::Store(elsewhere).add(entry(QStringLiteral("theirs")), 10);
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        const QByteArray before = target.readAll();
        target.close();
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(elsewhere, path));

        history::Store store(path);
        QVERIFY(!store.movedAside().isEmpty());
        store.add(entry(QStringLiteral("mine")), 10);
        QCOMPARE(texts(store.search(QString())), QStringList{"mine"});
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        // Opened afresh to read from the start. Unchanged bytes show that "mine" went into a new
        // file and not through the link.
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), before);
    }

    // A limit of 0 or less in the settings is a slip, not "keep one".
    void limitOutOfRangeFallsBackToDefault_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("-1") << QStringLiteral("-1") << history::defaultLimit;
        QTest::newRow("0") << QStringLiteral("0") << history::defaultLimit;
        QTest::newRow("beyond the bound") << QStringLiteral("100001") << history::defaultLimit;
        QTest::newRow("not a number") << QStringLiteral("many") << history::defaultLimit;
        QTest::newRow("one") << QStringLiteral("1") << 1;
        QTest::newRow("fifty") << QStringLiteral("50") << 50;
    }
    void limitOutOfRangeFallsBackToDefault() {
        QFETCH(QString, stored);
        QFETCH(int, used);
        // The settings have to be started before a value can be set. The limit is stored as text,
        // which is why "many" can occur at all.
        ini::init();
        ini::setValue(ini::iniData.historyLimit, stored);
        QCOMPARE(history::Log::limit(), used);
    }

    void writerKilledMidWriteLeavesWholeEntries() {
        const QString path = freshPath();
        // All rounds use the same file, so the second and third writers also have to open what a
        // killed one left behind.
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The variable makes main() of this same executable act as the writer and not as the
            // test.
            env.insert(QStringLiteral("VELDRA_HISTORY_WRITER"), path);
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(writer.waitForStarted());
            // Let it write a while, then kill it without warning.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 100000, 20000);
            // Waits of 50, 87 and 124 ms, so that the kills fall at different points of the
            // writing.
            QTest::qWait(50 + round * 37);
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
        }
        // A transaction cut off by the kill is for SQLite to recover on opening; the store must
        // not take its traces for damage.
        history::Store store(path);
        QVERIFY2(store.movedAside().isEmpty(), "a killed writer damaged the file");
        const QList<history::Entry> all = store.search(QString());
        QVERIFY(!all.isEmpty());
        // The writer adds with a limit of 50, so more entries would mean that an add was kept
        // without its trimming.
        QVERIFY(all.size() <= 50);
        for (const history::Entry& e : all)
            QCOMPARE(e.text, QStringLiteral("line %1 ")
                                 .arg(e.text.section(QLatin1Char(' '), 1, 1))
                                 .repeated(200));
    }
};

// One executable with two roles: with VELDRA_HISTORY_WRITER set it writes to that path until
// killed, otherwise it runs the tests. isolate() comes first, so that both roles have it before
// any path is used.
int main(int argc, char** argv) {
    testSupport::isolate();
    const QString writer = qEnvironmentVariable("VELDRA_HISTORY_WRITER");
    if (!writer.isEmpty()) {
        // Qt's SQL drivers need an application object, so the writer creates one too.
        QCoreApplication app(argc, argv);
        return writeForever(writer);
    }
    QCoreApplication app(argc, argv); // needs no display
    HistoryStoreTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_historyStore.moc"
