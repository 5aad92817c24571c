#include "capture/captureSession.h"

#include "capture/desktopGrab.h"
#include "capture/regionPicture.h"
#include "capture/screenOverlay.h"
#include "desktop/errorBox.h"
#include "platform/screenSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace capture {

namespace {
// The overlay is mapped asynchronously; X refuses grabs on a window that is
// not yet viewable, so keep trying for a while.
constexpr int grabRetryMs = 10;
constexpr int grabAttemptsMax = 300;
} // namespace

CaptureSession::CaptureSession()
    : m_geometry(QRect()) {
    // A timer of our own, not QTimer::singleShot: a pending single shot
    // outlives this object and would call into the unloaded library.
    m_grabRetry.setSingleShot(true);
    connect(&m_grabRetry, &QTimer::timeout, this, &CaptureSession::grabKeyboardSoon);
}

CaptureSession::~CaptureSession() {
    for (auto& overlay : m_overlays) {
        overlay->releaseKeyboard();
        overlay->releaseMouse();
        overlay->hide();
    }
    m_overlays.clear();
    m_native.reset();
}

CaptureSession::Outcome CaptureSession::run() {
    // The dialog's one event loop also waits for the picture (a portal's
    // answer comes from it).
    m_source = screenSource::forSession();
    grabDesktop(*m_source, [this](const Desktop& desktop) { open(desktop); });
    if (!m_finished)
        m_loop.exec();
    return m_outcome;
}

void CaptureSession::open(const Desktop& desktop) {
    if (desktop.picture.isNull()) {
        // Nothing to select on: say why instead of showing a black screen.
        if (!desktop.error.isEmpty())
            showErrorBox(QString::fromUtf8("无法截图"), desktop.error);
        finish(Failed);
        return;
    }
    m_screens = desktop.screens;
    m_bounds = desktop.bounds;
    m_desktop = desktop.picture;
    m_geometry = SelectionGeometry(m_bounds, m_screens);
    m_native = std::make_unique<NativePointer>();

    const QList<QScreen*> qtScreens = desktopScreens();
    for (int i = 0; i < m_screens.size() && i < qtScreens.size(); ++i) {
        auto overlay = std::make_unique<ScreenOverlay>(*this, m_screens.at(i));
        overlay->winId();
        overlay->windowHandle()->setScreen(qtScreens.at(i));
        overlay->setGeometry(qtScreens.at(i)->geometry());
        m_overlays.push_back(std::move(overlay));
    }
    if (m_overlays.empty()) {
        finish(Failed);
        return;
    }
    // A Wayland compositor places windows itself: only a full-screen window
    // on the chosen output covers that screen, above other windows.
    m_wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    for (auto& overlay : m_overlays)
        if (m_wayland)
            overlay->showFullScreen();
        else
            overlay->show();

    // A screen that comes or goes invalidates the frozen picture. Connected
    // by name: the typed form would instantiate, in this unloadable library,
    // the metatype helpers of QScreen* that a queued use registers.
    connect(qGuiApp, SIGNAL(screenAdded(QScreen*)), this, SLOT(screensChanged()));
    connect(qGuiApp, SIGNAL(screenRemoved(QScreen*)), this, SLOT(screensChanged()));

    grabKeyboardSoon();
}

void CaptureSession::grabKeyboardSoon() {
    ScreenOverlay* target = m_overlays.front().get();
    QWindow* window = target->windowHandle();
    // Every screen is covered before input counts: a press on a screen whose
    // overlay is not up yet would reach the program below.
    bool grabbed = true;
    bool painted = true;
    for (const auto& overlay : m_overlays) {
        const QWindow* handle = overlay->windowHandle();
        grabbed = grabbed && handle && handle->isExposed();
        painted = painted && overlay->hasPainted();
    }
    // Wayland has no grabs: the compositor gives the keyboard to the new
    // full-screen window, and the pointer to the surface under it.
    if (grabbed && m_wayland) {
        // Ready one tick after the first frames, which the compositor then maps.
        grabbed = m_paintedBefore;
        m_paintedBefore = painted;
    } else if (grabbed) {
        grabbed = window->setKeyboardGrabEnabled(true) && window->setMouseGrabEnabled(true);
    }
    if (!grabbed && ++m_grabAttempts < grabAttemptsMax) {
        m_grabRetry.start(grabRetryMs);
        return;
    }
    // Qt hands key events to the window it thinks has the focus; as Qt's
    // own keyboard grabber the overlay gets them without taking the focus,
    // which stays with the program's window for when the dialog is gone.
    target->grabKeyboard();
    if (!m_wayland)
        target->grabMouse();
    for (auto& overlay : m_overlays)
        overlay->setProperty("inputReady", true);
}

QPoint CaptureSession::locate(NativePointer::Kind kind, const ScreenMap& screen,
                              const QMouseEvent* event) {
    // The overlay is a top-level window, so its window position is its
    // local one, but unrounded: Qt's widget layer rounds localPos() to whole
    // logical pixels, and Wayland reports halves at a scale of 2.
    const QPoint estimate = screen.toDevice(event->windowPos());
    return m_native ? m_native->devicePosition(kind, screen, event->pos(), estimate) : estimate;
}

void CaptureSession::pointerPressed(const QPoint& device, Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        finish(Cancelled);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    m_pointer = device;
    m_hasPointer = true;
    m_geometry.press(device);
    refresh();
}

void CaptureSession::pointerMoved(const QPoint& device) {
    m_pointer = device;
    m_hasPointer = true;
    m_geometry.drag(device);
    refresh();
}

void CaptureSession::pointerReleased(const QPoint& device, Qt::MouseButton button) {
    if (button != Qt::LeftButton || !m_geometry.isDragging())
        return;
    m_geometry.release(device);
    // A click without a drag selects nothing; the user may drag again.
    if (m_geometry.isEmpty())
        refresh();
    else
        finish(Accepted);
}

void CaptureSession::keyPressed(QKeyEvent* event) {
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Escape:
        finish(Cancelled);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_geometry.isEmpty())
            finish(Accepted);
        return;
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    default:
        return;
    }
    if (resize)
        m_geometry.resize(step.x(), step.y());
    else
        m_geometry.move(step.x(), step.y());
    refresh();
}

void CaptureSession::finish(Outcome outcome) {
    if (m_finished)
        return;
    m_finished = true;
    if (outcome == Accepted) {
        const QRect selection = m_geometry.selection();
        const QImage region = regionPicture(m_desktop, m_bounds, m_screens, selection);
        // The rectangle goes along, so the program can grab it again later.
        auto* data = new QMimeData;
        data->setImageData(region);
        // Heap text, not a literal: the clipboard keeps the name after this
        // library is unloaded.
        data->setData(QString::fromLatin1("application/x-veldra-region"),
                      QString::fromLatin1("%1,%2,%3,%4")
                          .arg(selection.x())
                          .arg(selection.y())
                          .arg(selection.width())
                          .arg(selection.height())
                          .toLatin1());
        // The picture only passes through: clipboard managers that honour
        // these marks (KDE's, and those that copied it) keep no copy of it.
        const QByteArray secret = QByteArray("secret");
        data->setData(QString::fromLatin1("x-kde-passwordManagerHint"), secret);
        data->setData(QString::fromLatin1("text/x-kde-passwordManagerHint"), secret);
        data->setData(QString::fromLatin1("application/x-nspasteboard-concealed-type"),
                      QByteArray());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    m_outcome = outcome;
    for (auto& overlay : m_overlays)
        overlay->hide();
    m_loop.exit();
}

void CaptureSession::screensChanged() {
    finish(Cancelled);
}

void CaptureSession::refresh() {
    for (auto& overlay : m_overlays)
        overlay->refresh();
}

} // namespace capture
