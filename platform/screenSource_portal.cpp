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

// The portal's picture of the whole desktop, as a shot of `bounds`.
Shot fitted(Shot shot, const QRect& bounds) {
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

class PortalSource : public ScreenSource {
public:
    void grab(const QRect& bounds, ShotDone done) override {
        keepDBusLoaded();
        // The one pending goes first, with its answer.
        m_request.reset();
        m_request = std::make_unique<PortalScreenshot>();
        // Nothing of this source is touched once `done` has run: it may be gone.
        m_request->start(timeoutMs(), [bounds, done = std::move(done)](const Shot& shot) {
            done(fitted(shot, bounds));
        });
    }

private:
    std::unique_ptr<PortalScreenshot> m_request;
};

} // namespace

std::unique_ptr<ScreenSource> makePortalSource() {
    return std::make_unique<PortalSource>();
}

} // namespace screenSource
