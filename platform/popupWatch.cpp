#include "platform/popupWatch.h"

#include <QGuiApplication>

std::unique_ptr<popupWatch::Watch> makeX11PopupWatch();

namespace popupWatch {

std::unique_ptr<Watch> start() {
    // Qt on xcb under XWayland too: the X server there reports what reaches
    // X windows.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return makeX11PopupWatch();
    return nullptr;
}

} // namespace popupWatch
