#include "engines/readerNotices.h"

#include <QSet>

#include <mutex>

namespace readerNotices {

namespace {

struct Notices {
    std::mutex lock;
    QSet<QString> given;
    QString pending;
};

// Never destroyed: a pool thread may still be loading while statics go away.
Notices& notices() {
    static Notices* instance = new Notices;
    return *instance;
}

} // namespace

void note(const QString& reason) {
    Notices& n = notices();
    std::lock_guard<std::mutex> guard(n.lock);
    if (!n.given.contains(reason)) {
        n.given.insert(reason);
        n.pending = reason;
    }
}

QString take() {
    Notices& n = notices();
    std::lock_guard<std::mutex> guard(n.lock);
    QString reason;
    reason.swap(n.pending);
    return reason;
}

} // namespace readerNotices
