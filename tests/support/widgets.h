#pragma once

#include <QObject>
#include <QString>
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

} // namespace testSupport
