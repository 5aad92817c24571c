#include "cli/terminalProgress.h"

#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A redraw at most this often: a terminal over a slow link keeps up.
constexpr qint64 redrawMs = 100;

bool onTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && !(term && qstrcmp(term, "dumb") == 0);
}

int columns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QString clock(qint64 seconds) {
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TerminalProgress::TerminalProgress(int total)
    : m_shown(onTerminal() && total > 1)
    , m_total(total) {
    m_clock.start();
    if (m_shown)
        draw();
}

TerminalProgress::~TerminalProgress() {
    finish();
}

void TerminalProgress::update(int done, int failed) {
    m_done = done;
    m_failed = failed;
    if (!m_shown)
        return;
    const qint64 now = m_clock.elapsed();
    if (done < m_total && now - m_lastDrawMs < redrawMs)
        return;
    draw();
}

void TerminalProgress::say(const QString& line) {
    clear();
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    if (m_shown && m_done < m_total)
        draw();
}

void TerminalProgress::finish() {
    clear();
    m_shown = false;
}

void TerminalProgress::draw() {
    m_lastDrawMs = m_clock.elapsed();
    const double seconds = std::max<qint64>(m_clock.elapsed(), 1) / 1000.0;
    const double rate = m_done / seconds;
    QString figures = QStringLiteral(" %1/%2").arg(m_done).arg(m_total);
    if (m_failed > 0)
        figures += QStringLiteral("  失败 %1").arg(m_failed);
    if (m_done > 0) {
        figures += QStringLiteral("  %1 张/秒").arg(rate, 0, 'f', rate < 10 ? 2 : 1);
        figures += QStringLiteral("  剩余 %1").arg(clock(qint64((m_total - m_done) / rate + 0.5)));
    } else {
        figures += QStringLiteral("  剩余 --:--");
    }
    // Chinese characters take two columns each; the bar gets what is left.
    int width = 0;
    for (const QChar c : figures)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    const int bar = std::max(0, std::min(40, columns() - width - 3));
    const int full = m_total > 0 ? bar * m_done / m_total : bar;
    const QString line = QStringLiteral("\r[%1%2]%3\x1b[K")
                             .arg(QString(full, u'#'), QString(bar - full, u'-'), figures);
    std::fputs(qUtf8Printable(line), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

void TerminalProgress::clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}
