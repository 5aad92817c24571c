#include "platform/screenSource.h"

#include "platform/portalMessages.h"
#include "platform/portalScreenshot.h"
#include "platform/waylandOutputs.h"

#include <QDBusConnection>

#include <dlfcn.h>

#include <cmath>

namespace screenSource {

namespace {

constexpr int defaultTimeoutMs = 30000;
constexpr int outputsTimeoutMs = 2000;

// The capture library that holds this code is unloaded after each capture,
// and with it the D-Bus library if the program itself does not use it, while
// the D-Bus library keeps a thread and the session connection alive. Pinned
// once, it stays.
void keepDBusLoaded() {
    Dl_info info;
    auto* anchor = reinterpret_cast<void*>(&QDBusConnection::sessionBus);
    if (dladdr(anchor, &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

int timeoutMs() {
    bool ok = false;
    const int forced = qEnvironmentVariableIntValue("VELDRA_PORTAL_TIMEOUT_MS", &ok);
    return ok && forced > 0 ? forced : defaultTimeoutMs;
}

class PortalSource : public ScreenSource {
public:
    Shot grab(const QRect& bounds) override {
        keepDBusLoaded();
        Shot shot;
        {
            PortalScreenshot request;
            shot = request.take(timeoutMs());
        }
        if (shot.picture.isNull() || bounds.isEmpty())
            return shot;
        // The portal shows the whole desktop, scaled by the compositor's
        // scale: it must keep the desktop's proportions to map onto it.
        const double scale = double(shot.picture.width()) / bounds.width();
        if (std::abs(shot.picture.height() - bounds.height() * scale) > scale + 1.0)
            return Shot{QImage(),
                        portalMessages::wrongSize(shot.picture.width(), shot.picture.height())};
        // Without them every screen keeps the picture's pixels: enlarged
        // where its scale is below the highest, never wrong in place.
        for (const waylandOutputs::Output& output : waylandOutputs::query(outputsTimeoutMs))
            shot.outputs << Output{output.logical, output.pixels};
        return shot;
    }
};

} // namespace

std::unique_ptr<ScreenSource> makePortalSource() {
    return std::make_unique<PortalSource>();
}

} // namespace screenSource
