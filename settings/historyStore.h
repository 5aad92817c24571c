#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QImage;

// The recognition history: one SQLite file, newest entry first.
namespace history {

struct Entry {
    qint64 id = 0; // assigned by the store
    QDateTime time;
    QString engine;
    QString language;
    QString text;
    QString translation;  // empty until one is made
    QByteArray thumbnail; // PNG, small
};

// "<XDG data folder>/veldra/history.sqlite".
QString defaultPath();

// A small PNG of the region, at most 240 x 120 pixels; empty for a null picture.
QByteArray thumbnailOf(const QImage& picture);

// Every change runs in one transaction, so a crash mid-write leaves the file
// as it was before. Failures throw std::runtime_error with a Chinese reason.
class Store {
public:
    // Opens or creates the file (mode 0600, its folder 0700). One that SQLite
    // calls corrupt, or a link or other non-file at the path, is renamed aside
    // (movedAside() names the new name) and a fresh one is started. A file
    // another program keeps locked beyond a short wait is left alone: that
    // throws, as does a folder that is not writable.
    explicit Store(const QString& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    QString path() const { return m_path; }
    // Where a damaged file went; empty when the file was sound.
    QString movedAside() const { return m_movedAside; }

    // Adds the entry, then drops the oldest beyond `limit` entries. Returns its id.
    qint64 add(const Entry& entry, int limit);
    void setTranslation(qint64 id, const QString& translation);
    // Entries whose text or translation contains `needle` (any letter case),
    // newest first; all of them for an empty needle.
    QList<Entry> search(const QString& needle) const;
    void remove(qint64 id);
    void clear();
    int count() const;

private:
    enum class Health { sound, busy, damaged, failed };
    void prepareFile();
    void open();
    Health check();
    void close();

    QString m_path;
    QString m_connection;
    QString m_movedAside;
};

} // namespace history
