#pragma once

#include <QList>
#include <QMutex>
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

    // Returns once the user has been told (a box has closed), so failures
    // keep their order and come one at a time. Work off the GUI thread
    // reports into a HeldFailures instead: it must never wait for the GUI.
    virtual void report(Kind kind, const QString& caption, const QString& text) = 0;

protected:
    ~FailureReport() = default;
};

// A text as a report may show it: made safe (core/safeText.h) and with every
// known secret masked. The reports apply it themselves.
QString shownCause(const QString& text);

// "caption: text" on standard error, a line at a time.
FailureReport& stderrReport();

// Failures of work off the GUI thread, held in order and told when the work
// is done: report() takes any thread and returns at once.
class HeldFailures final : public FailureReport {
public:
    void report(Kind kind, const QString& caption, const QString& text) override;
    // Tells every held failure to `to`, in order, and forgets them.
    void tellTo(FailureReport& to);
    // The text of the last failure held; empty when none.
    QString lastText() const;

private:
    struct Held {
        Kind kind;
        QString caption;
        QString text;
    };
    mutable QMutex m_mutex;
    QList<Held> m_held;
};
