#pragma once

#include <QElapsedTimer>
#include <QString>

// The batch's progress on a terminal's standard error: one line redrawn in
// place with a bar, the count, the failures, the rate and the time left.
// Nothing of it when standard error is not a terminal (a pipe, a file, a log).
class TerminalProgress {
public:
    explicit TerminalProgress(int total);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Whether it draws anything at all.
    bool shown() const { return m_shown; }
    // `done` of the total have finished, `failed` of them failed.
    void update(int done, int failed);
    // A line for standard error, written above the bar.
    void say(const QString& line);
    // Takes the bar away until the next update, for output to the terminal.
    void hide() { clear(); }
    // Takes the bar away.
    void finish();

private:
    void draw();
    void clear();

    bool m_shown;
    int m_total;
    int m_done = 0;
    int m_failed = 0;
    bool m_drawn = false;
    QElapsedTimer m_clock;
    qint64 m_lastDrawMs = -1000;
};
