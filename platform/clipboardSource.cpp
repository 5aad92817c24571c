#include "platform/clipboardSource.h"

#include <QGuiApplication>

namespace clipboardSource {

bool readsOffThread() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace clipboardSource
