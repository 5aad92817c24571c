#include "core/failureReport.h"

#include "core/safeText.h"
#include "core/secretMask.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

class StderrReport final : public FailureReport {
public:
    void report(Kind, const QString& caption, const QString& text) override {
        const QMutexLocker lock(&m_mutex);
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(shownCause(caption)),
                     qUtf8Printable(shownCause(text)));
    }

private:
    QMutex m_mutex;
};

} // namespace

QString shownCause(const QString& text) {
    // Cleaned first, so that masking works on the text as it will appear.
    return secretMask::apply(safeText::shown(text));
}

FailureReport& stderrReport() {
    static StderrReport report;
    return report;
}

void HeldFailures::report(Kind kind, const QString& caption, const QString& text) {
    const QMutexLocker lock(&m_mutex);
    m_held.append({kind, caption, text});
}

void HeldFailures::tellTo(FailureReport& to) {
    QList<Held> held;
    {
        const QMutexLocker lock(&m_mutex);
        held.swap(m_held);
    }
    for (const Held& failure : held)
        to.report(failure.kind, failure.caption, failure.text);
}

QString HeldFailures::lastText() const {
    const QMutexLocker lock(&m_mutex);
    return m_held.isEmpty() ? QString() : m_held.last().text;
}
