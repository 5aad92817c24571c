#pragma once

#include "settings/historyStore.h"

#include <memory>

namespace history {

inline constexpr int defaultLimit = 1000;
inline constexpr int maximumLimit = 100000;

// The history as the program keeps it: on or off and its limit come from the
// settings, and the file is opened at first use, so with history off nothing
// is ever created or written.
class Log {
public:
    explicit Log(QString path = defaultPath());
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    static bool enabled();
    static int limit(); // within 1 .. maximumLimit; defaultLimit for any other value
    // Both throw std::runtime_error when the setting cannot be written.
    static void setEnabled(bool on);
    static void setLimit(int entries);

    // Stores a recognition when history is on; returns its id, 0 when off.
    // Throws std::runtime_error when the file cannot be written.
    qint64 record(const Entry& entry);
    // Attaches the translation to the last recorded entry, when `text` is still
    // that entry's text (the user may have edited or replaced it meanwhile).
    void attachTranslation(const QString& text, const QString& translation);

    // Whether there is anything to read: an open store or its file.
    bool exists() const;
    // The open store; throws std::runtime_error when it cannot be opened.
    Store& store();
    // The message about a damaged file that was moved aside, given once.
    QString takeNotice();

private:
    QString m_path;
    std::unique_ptr<Store> m_store;
    qint64 m_lastId = 0;
    QString m_lastText;
    QString m_notice;
};

} // namespace history
