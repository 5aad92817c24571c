/*
 * Provides the failure report that writes to standard error, passing caption and text through
 * shownCause() before a line is printed.
 */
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
