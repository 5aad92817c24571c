#pragma once

#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QtGlobal>

namespace testSupport {

// A named child widget of `root`. Tests drive the window through its widgets,
// so a missing one is a broken fixture: stop with its name rather than crash
// on a null pointer later.
template <typename T>
T* widget(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Waits, with the event loop running, until the window's work has ended: a
// recognition or a translation reports back by signal, and the window's
// buttons come back once it has (false when they have not within the limit).
inline bool windowIdle(const QObject* window, int timeoutMs = 60000) {
    const auto* recognize = widget<QPushButton>(window, "recognize");
    return QTest::qWaitFor([&] { return recognize->isEnabled(); }, timeoutMs);
}

} // namespace testSupport
