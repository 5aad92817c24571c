/*
 * Looks up a command by name, answers at once whether it is started, declined or unknown, and
 * leaves the work itself to a queued signal.
 */
#include "flows/commandTable.h"

namespace {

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
    {QLatin1String("capture-translate"), true, &CommandTable::captureTranslateRequested},
};

} // namespace

CommandTable::CommandTable(std::function<bool()> readyForCapture, QObject* parent)
    : QObject(parent)
    , m_readyForCapture(std::move(readyForCapture)) {}

CommandTable::~CommandTable() = default;

bool CommandTable::knows(const QString& name) {
    if (name == QLatin1String("serve"))
        return true;
    for (const Command& command : commands)
        if (name == command.name)
            return true;
    return false;
}

CommandTable::Outcome CommandTable::run(const QString& name) {
    if (name == QLatin1String("serve") || name.startsWith(QLatin1String("serve "))) {
        bool number = true;
        // Plain "serve" gives port 0, and "serve 8080" is read from its seventh character on.
        // "serve " with nothing after it is no number and so unknown, as is 70000, which the cast
        // to quint16 would otherwise wrap to 4464.
        const uint port = name.size() > 5 ? name.mid(6).toUInt(&number) : 0;
        if (!number || port > 65535)
            return Outcome::unknown;
        QMetaObject::invokeMethod(
            this, [this, port] { emit serveRequested(quint16(port)); }, Qt::QueuedConnection);
        return Outcome::started;
    }
    for (const Command& command : commands) {
        if (name != command.name)
            continue;
        // Judged before queuing, so the caller learns of a refusal; it is not asked again when the
        // signal is delivered.
        if (command.asCapture && !m_readyForCapture())
            return Outcome::declined;
        QMetaObject::invokeMethod(this, command.request, Qt::QueuedConnection);
        return Outcome::started;
    }
    return Outcome::unknown;
}
