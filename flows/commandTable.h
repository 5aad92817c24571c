#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The commands a later start of the program hands to this one
// ("veldra --capture"). Each is judged when it arrives and run from the event
// loop once the caller has its answer, since a capture runs event loops of
// its own.
class CommandTable : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(CommandTable)

public:
    enum class Outcome { started, declined, unknown };

    // `readyForCapture`: whether a capture may start now; the commands that
    // start one are declined whenever the key chord would be.
    explicit CommandTable(std::function<bool()> readyForCapture, QObject* parent = nullptr);
    ~CommandTable() override;

    static bool knows(const QString& name);
    // `name` may carry a port after a space: "serve 8080".
    Outcome run(const QString& name);

signals:
    void showRequested();
    void captureRequested();
    void clipboardRequested();
    void recaptureRequested();
    void captureTranslateRequested();
    // The local HTTP API, on `port` (0: the stored one).
    void serveRequested(quint16 port);

private:
    std::function<bool()> m_readyForCapture;
};
