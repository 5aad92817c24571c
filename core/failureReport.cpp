#include "core/failureReport.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

class StderrReport final : public FailureReport {
public:
    void report(Kind, const QString& caption, const QString& text) override {
        const QMutexLocker lock(&m_mutex);
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }

private:
    QMutex m_mutex;
};

} // namespace

FailureReport& stderrReport() {
    static StderrReport report;
    return report;
}
