#pragma once

#include <QObject>

class QSocketNotifier;

// The session's requests to end: SIGTERM (log-out, shutdown, kill), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal went away). A signal
// handler may do next to nothing, so it only writes a byte to a socket pair;
// the event loop reads it and reports the signal here, where ending the
// program properly (settings saved, working copies removed) is safe.
// One instance at a time; the default actions return when it goes.
class EndSignals : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(EndSignals)

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

signals:
    void endRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
