/*
 * Keeps the history rows in one SQLite file, reached through a Qt connection that the methods look
 * up by name instead of holding a handle. The constructor prepares the file, opens it and checks
 * its health; a damaged verdict moves it aside and runs the same three steps on a new file.
 * Changes to the rows go through transaction(), where an exception rolls everything back, while
 * search() and count() query directly.
 */
#include "settings/historyStore.h"

#include "platform/localFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

namespace history {

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

// AUTOINCREMENT never hands out an id twice, even after deletions, so a higher id means a later
// insertion. Pruning and the newest-first order of search() both rely on this.
const char* const schema = "CREATE TABLE IF NOT EXISTS entries ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " time TEXT NOT NULL, engine TEXT NOT NULL, language TEXT NOT NULL,"
                           " text TEXT NOT NULL, translation TEXT NOT NULL DEFAULT '',"
                           " thumbnail BLOB)";

// How long a file locked by another program is waited for.
constexpr int busyLimitMs = 2000;

// SQLite keeps the primary code in the low byte of an extended one: 261 & 0xff gives 5, which
// isBusy() recognises. An error without a numeric code gives -1 and so counts as neither busy nor
// corrupt.
int primaryCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

// SQLITE_BUSY and SQLITE_LOCKED: someone else holds the file; nothing is wrong with it.
bool isBusy(const QSqlError& error) {
    const int code = primaryCode(error);
    return code == 5 || code == 6;
}

// SQLITE_CORRUPT and SQLITE_NOTADB: the only answers that make a file damaged.
bool isCorrupt(const QSqlError& error) {
    const int code = primaryCode(error);
    return code == 11 || code == 26;
}

[[noreturn]] void failWith(const QString& what, const QSqlError& error) {
    if (isBusy(error))
        fail(QStringLiteral("%1失败：历史记录文件正被其他程序占用，等待 %2 秒后仍未释放，"
                            "这次没有写入历史记录")
                 .arg(what)
                 .arg(busyLimitMs / 1000));
    fail(QStringLiteral("%1失败：%2").arg(what, error.text()));
}

void exec(QSqlQuery& query, const QString& what) {
    if (!query.exec())
        failWith(what, query.lastError());
}

// Runs `change` in one transaction: all of it reaches the file or none of it.
template <typename Change>
void transaction(const QString& connection, const QString& what, Change change) {
    // The false argument keeps Qt from opening the connection as a side effect of looking it up.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.transaction())
        failWith(what, db.lastError());
    // An exception from the change, such as one thrown by exec(), must not leave the transaction
    // open on the shared connection; it is undone first and then passed on unchanged.
    try {
        change(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error is copied before the rollback, which could replace what lastError() reports.
        const QSqlError error = db.lastError();
        db.rollback();
        failWith(what, error);
    }
}

// A null QString binds as SQL NULL; the columns hold empty text instead.
QString notNull(const QString& text) {
    // Every text column is NOT NULL, so binding a null QString would make the whole statement
    // fail.
    return text.isNull() ? QStringLiteral("") : text;
}

// LIKE with the user's text taken literally.
QString likePattern(const QString& needle) {
    // Backslashes are doubled first; done last, that step would also double the ones added before
    // % and _. For example, 50%_a becomes %50\%\_a%, and an empty needle becomes %%, which matches
    // every row.
    QString escaped = needle;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

QString defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/veldra/history.sqlite");
}

QByteArray thumbnailOf(const QImage& picture) {
    if (picture.isNull())
        return {};
    // Only larger pictures are scaled, and their proportions are kept: 480 x 120 becomes 240 x 60,
    // while 100 x 50 stays as it is.
    const QImage small =
        picture.width() > 240 || picture.height() > 120
            ? picture.scaled(240, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return bytes;
}

// The random part of the connection name keeps two Store objects from sharing, or closing, each
// other's connection.
Store::Store(const QString& path)
    : m_path(path)
    , m_connection(QStringLiteral("history-") + QUuid::createUuid().toString()) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("无法创建历史记录文件夹 %1").arg(folder));
    // Everything the user ever recognised: for the user's eyes only.
    if (QFileInfo(folder).ownerId() == localFiles::currentUserId())
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    const QFileInfo file(path);
    // A link is never opened (SQLite would write through it), nor a FIFO,
    // which would hold the open forever.
    const bool foreign = file.isSymLink() || (file.exists() && !file.isFile());
    if (!foreign)
        prepareFile();
    Health health = foreign ? Health::damaged : Health::sound;
    if (!foreign) {
        open();
        health = check();
        if (health == Health::sound)
            return;
        // The connection is closed before any outcome is handled. Busy and failed then throw with
        // the file still in place; only damaged goes on to the renaming below.
        close();
        if (health == Health::busy)
            fail(QStringLiteral("历史记录文件 %1 正被其他程序占用，等待 %2 秒后仍未释放")
                     .arg(path)
                     .arg(busyLimitMs / 1000));
        if (health == Health::failed)
            fail(QStringLiteral("无法读取历史记录文件 %1").arg(path));
    }
    // The name gets a suffix such as .damaged-20250102-030405. QFile::rename does not overwrite an
    // existing file, so an earlier damaged copy is never lost; a name clash ends in the exception
    // below.
    m_movedAside = path + QStringLiteral(".damaged-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path, m_movedAside))
        fail(QStringLiteral("历史记录文件 %1 已损坏，且无法移开").arg(path));
    // A journal left beside the damaged file belongs to it, not to the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::rename(path + QLatin1String(suffix), m_movedAside + QLatin1String(suffix));
    // The path is free now, so this creates an empty private file, and check() then adds the table
    // to it. A second bad verdict throws instead of moving files again.
    prepareFile();
    open();
    if (check() != Health::sound)
        fail(QStringLiteral("无法新建历史记录文件 %1").arg(path));
}

Store::~Store() {
    close();
}

void Store::open() {
    // The connection is registered under m_connection and outlives this local handle until close()
    // removes it. The options must be set before db.open() to take effect.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A locked file (a second running copy writing) is waited for, briefly.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyLimitMs));
    if (!db.open())
        fail(QStringLiteral("无法打开历史记录文件 %1：%2").arg(m_path, db.lastError().text()));
}

// Must run before open(): if SQLite created the file itself, its mode would come from SQLite's
// defaults and the umask. An empty file is a valid empty database to SQLite. An existing file is
// touched only when group or others can read or write it.
void Store::prepareFile() {
    // SQLite gives its journals the mode of the database file.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(m_path)) {
        try {
            localFiles::writePrivateFile(m_path, QByteArray());
        } catch (const localFiles::Failure& e) {
            fail(QString::fromStdString(e.what()));
        }
    } else if (QFile::permissions(m_path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther)) {
        QFile::setPermissions(m_path, owner);
    }
}

// Opening alone proves little, as SQLite reads the file only when a statement needs it; the first
// query is what brings a lock or foreign content to light. The queries are locals, so they are
// gone before the constructor calls close().
Store::Health Store::check() {
    QSqlQuery check(QSqlDatabase::database(m_connection, false));
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return isBusy(check.lastError())      ? Health::busy
               : isCorrupt(check.lastError()) ? Health::damaged
                                              : Health::failed;
    // A sound database answers with a single row "ok"; otherwise the rows describe the problems
    // found.
    if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
        return Health::damaged;
    QSqlQuery create(QSqlDatabase::database(m_connection, false));
    if (!create.exec(QString::fromLatin1(schema)))
        return isBusy(create.lastError()) ? Health::busy : Health::damaged;
    // The table must be ours, not a same-named one of another shape.
    QSqlQuery probe(QSqlDatabase::database(m_connection, false));
    // LIMIT 0 fetches no rows, but the statement still fails to compile if one of the columns is
    // absent.
    return probe.exec(QStringLiteral("SELECT id, time, engine, language, text, translation, "
                                     "thumbnail FROM entries LIMIT 0"))
               ? Health::sound
               : Health::damaged;
}

// The inner block ends the local handle's life before removeDatabase(), which requires that no
// copy of the connection is still in use.
void Store::close() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Insertion and pruning share one transaction, so the row count never settles above the limit.
// With limit 3 and ids 1 to 4 after the insertion, 4, 3 and 2 are kept and 1 is deleted.
qint64 Store::add(const Entry& entry, int limit) {
    qint64 id = 0;
    transaction(m_connection, QStringLiteral("写入历史记录"), [&](QSqlDatabase& db) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO entries (time, engine, language, text, "
                                      "translation, thumbnail) VALUES (?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(entry.time.toString(Qt::ISODateWithMs));
        insert.addBindValue(notNull(entry.engine));
        insert.addBindValue(notNull(entry.language));
        insert.addBindValue(notNull(entry.text));
        insert.addBindValue(notNull(entry.translation));
        insert.addBindValue(entry.thumbnail);
        exec(insert, QStringLiteral("写入历史记录"));
        id = insert.lastInsertId().toLongLong();
        QSqlQuery prune(db);
        prune.prepare(QStringLiteral("DELETE FROM entries WHERE id NOT IN "
                                     "(SELECT id FROM entries ORDER BY id DESC LIMIT ?)"));
        // A limit of 0 would delete the row just added, and SQLite takes a negative LIMIT as no
        // limit at all; both are raised to 1.
        prune.addBindValue(qMax(1, limit));
        exec(prune, QStringLiteral("清理旧的历史记录"));
    });
    return id;
}

// An id that was pruned or removed meanwhile matches no row, and the update then succeeds without
// changing anything.
void Store::setTranslation(qint64 id, const QString& translation) {
    transaction(m_connection, QStringLiteral("保存翻译"), [&](QSqlDatabase& db) {
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE entries SET translation = ? WHERE id = ?"));
        update.addBindValue(notNull(translation));
        update.addBindValue(id);
        exec(update, QStringLiteral("保存翻译"));
    });
}

QList<Entry> Store::search(const QString& needle) const {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT id, time, engine, language, text, translation, thumbnail FROM entries "
        "WHERE text LIKE ? ESCAPE '\\' OR translation LIKE ? ESCAPE '\\' ORDER BY id DESC"));
    // The pattern is bound twice because each positional placeholder takes its own value, one for
    // text and one for translation.
    query.addBindValue(likePattern(needle));
    query.addBindValue(likePattern(needle));
    exec(query, QStringLiteral("读取历史记录"));
    QList<Entry> entries;
    while (query.next()) {
        Entry e;
        e.id = query.value(0).toLongLong();
        // Uses the format add() wrote, so the milliseconds survive the round trip.
        e.time = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
        e.engine = query.value(2).toString();
        e.language = query.value(3).toString();
        e.text = query.value(4).toString();
        e.translation = query.value(5).toString();
        e.thumbnail = query.value(6).toByteArray();
        entries << e;
    }
    return entries;
}

void Store::remove(qint64 id) {
    transaction(m_connection, QStringLiteral("删除历史记录"), [&](QSqlDatabase& db) {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"));
        del.addBindValue(id);
        exec(del, QStringLiteral("删除历史记录"));
    });
}

// The id counter is not reset by deleting the rows, so later entries continue with higher ids.
void Store::clear() {
    transaction(m_connection, QStringLiteral("清空历史记录"), [&](QSqlDatabase& db) {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM entries"));
        exec(del, QStringLiteral("清空历史记录"));
    });
}

int Store::count() const {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM entries"));
    exec(query, QStringLiteral("读取历史记录"));
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace history
