/*
 * Puts the history switch and limit from the settings in front of a Store that is opened on
 * demand. record() remembers the new row's id and text, which attachTranslation() later uses to
 * find the row again.
 */
#include "settings/historyLog.h"

#include "settings/ini.h"

#include <QFileInfo>

namespace history {

Log::Log(QString path)
    : m_path(std::move(path)) {}

Log::~Log() = default;

bool Log::enabled() {
    return ini::value(ini::iniData.historyOn, true).toBool();
}

int Log::limit() {
    bool ok = false;
    const int stored = ini::value(ini::iniData.historyLimit, defaultLimit).toInt(&ok);
    // A limit of 0 or less (or beyond the bound) is a mistake, not a wish to
    // keep one entry.
    return ok && stored >= 1 && stored <= maximumLimit ? stored : defaultLimit;
}

void Log::setEnabled(bool on) {
    ini::setValue(ini::iniData.historyOn, on);
}

void Log::setLimit(int entries) {
    // Clamps before saving: 0 is stored as 1, and 200000 as 100000.
    ini::setValue(ini::iniData.historyLimit, qBound(1, entries, maximumLimit));
}

bool Log::exists() const {
    return m_store || QFileInfo::exists(m_path);
}

Store& Log::store() {
    // If the Store constructor throws, m_store stays null, so the next call tries to open the file
    // again.
    if (!m_store) {
        m_store = std::make_unique<Store>(m_path);
        if (!m_store->movedAside().isEmpty())
            m_notice = QStringLiteral("历史记录文件已损坏，已移到 %1，新的历史记录从空白开始。")
                           .arg(m_store->movedAside());
    }
    return *m_store;
}

qint64 Log::record(const Entry& entry) {
    if (!enabled() || entry.text.trimmed().isEmpty())
        return 0;
    m_lastId = store().add(entry, limit());
    m_lastText = entry.text;
    return m_lastId;
}

void Log::attachTranslation(const QString& text, const QString& translation) {
    // m_lastId is 0 until something was recorded. Outer white space is ignored, so "abc\n" still
    // matches "abc".
    if (m_lastId == 0 || !enabled() || text.trimmed() != m_lastText.trimmed())
        return;
    store().setTranslation(m_lastId, translation);
}

QString Log::takeNotice() {
    QString notice;
    notice.swap(m_notice);
    return notice;
}

} // namespace history
