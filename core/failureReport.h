#pragma once

#include <QString>

// Where recognition, the engines and translation tell a failure the user must
// see. They never show anything themselves: the window answers with message
// boxes, the command-line tool with lines on standard error.
class FailureReport {
public:
    enum class Kind {
        warning, // over the window that started the work
        error,   // a box of its own, with no owner
    };

    // May be called from any thread. Returns once the user has been told (a
    // box has closed), so failures keep their order and come one at a time.
    virtual void report(Kind kind, const QString& caption, const QString& text) = 0;

protected:
    ~FailureReport() = default;
};

// A text as a report may show it: made safe (core/safeText.h) and with every
// known secret masked. The reports apply it themselves.
QString shownCause(const QString& text);

// "caption: text" on standard error, a line at a time.
FailureReport& stderrReport();
