#pragma once

#include <QObject>

#include <cstddef>
#include <mutex>
#include <unordered_set>

// Qt's hooks for debugging tools (QtCore's private qhooks_p.h): called as
// every QObject is made and as it is destroyed.
extern quintptr Q_DECL_IMPORT qtHookData[];

// The QObjects made while a capture runs that are still alive: once the
// library is unloaded, anything it left behind would call into code that is
// gone, so after the first run (which may make what Qt keeps for the whole
// process) there must be none but the region's data, which the clipboard
// owns from then on.
class ObjectCensus {
public:
    ObjectCensus() {
        census = this;
        qtHookData[addObjectHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[removeObjectHook] = reinterpret_cast<quintptr>(&removed);
    }
    ~ObjectCensus() {
        qtHookData[addObjectHook] = 0;
        qtHookData[removeObjectHook] = 0;
        census = nullptr;
    }
    void record(bool on) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_recording = on;
        if (on)
            m_alive.clear();
    }
    // Those alive, but for `handedOver`.
    std::size_t alive(const QObject* handedOver) {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_alive.size() - m_alive.count(const_cast<QObject*>(handedOver));
    }

private:
    // QHooks::AddQObject and QHooks::RemoveQObject.
    static constexpr int addObjectHook = 3;
    static constexpr int removeObjectHook = 4;
    static inline ObjectCensus* census = nullptr;

    static void added(QObject* object) {
        const std::lock_guard<std::mutex> guard(census->m_lock);
        if (census->m_recording)
            census->m_alive.insert(object);
    }
    static void removed(QObject* object) {
        const std::lock_guard<std::mutex> guard(census->m_lock);
        census->m_alive.erase(object);
    }

    std::mutex m_lock;
    bool m_recording = false;
    std::unordered_set<QObject*> m_alive;
};
