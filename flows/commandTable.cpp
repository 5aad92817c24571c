/*
 * Turns a command name into one of CommandTable's signals through a fixed table. run() looks the
 * name up, asks m_readyForCapture for entries marked asCapture, and queues the signal, so
 * Outcome::started means queued, not finished.
 */
#include "flows/commandTable.h"

namespace {

// `request` points to a signal; a new command needs a signal and a row here, and knows() and run()
// then both find it.
struct Command {
    QLatin1String name;
    bool asCapture;
    void (CommandTable::*request)();
};
const Command commands[] = {
    {QLatin1String("show"), false, &CommandTable::showRequested},
    {QLatin1String("capture"), true, &CommandTable::captureRequested},
    {QLatin1String("clipboard"), true, &CommandTable::clipboardRequested},
    {QLatin1String("recapture"), true, &CommandTable::recaptureRequested},
};

} // namespace

CommandTable::CommandTable(std::function<bool()> readyForCapture, QObject* parent)
    : QObject(parent)
    , m_readyForCapture(std::move(readyForCapture)) {}

CommandTable::~CommandTable() = default;

bool CommandTable::knows(const QString& name) {
    for (const Command& command : commands)
        if (name == command.name)
            return true;
    return false;
}

CommandTable::Outcome CommandTable::run(const QString& name) {
    for (const Command& command : commands) {
        if (name != command.name)
            continue;
        if (command.asCapture && !m_readyForCapture())
            return Outcome::declined;
        QMetaObject::invokeMethod(this, command.request, Qt::QueuedConnection);
        return Outcome::started;
    }
    return Outcome::unknown;
}
