#include "overlay/translationOverlay.h"

#include "overlay/backgroundColour.h"
#include "overlay/fontFit.h"
#include "overlay/overlayGeometry.h"
#include "overlay/paragraphText.h"
#include "platform/screenSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace overlay {

namespace {

constexpr int readableSize = 12; // logical pixels; below it the box grows
constexpr int largestSize = 72;
constexpr int failureSize = 20;
constexpr int busySide = 14;
constexpr int spinMs = 80;
// The window is mapped asynchronously and X refuses grabs until it is
// viewable; another program's grab (an open menu) may also hold for a while.
constexpr int grabRetryMs = 10;
constexpr int grabAttemptsMax = 300;
const QColor frameColour(0, 162, 255);

QList<TranslationOverlay*>& openOverlays() {
    static QList<TranslationOverlay*> overlays;
    return overlays;
}

int paddingFor(const QRect& region) {
    return std::clamp(std::min(region.width(), region.height()) / 12, 2, 8);
}

QScreen* screenFor(const QRect& region) {
    if (QScreen* screen = QGuiApplication::screenAt(region.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QColor failureColourOn(const QColor& background) {
    return textColourOn(background).lightness() < 128 ? QColor(0xb0, 0x00, 0x20)
                                                      : QColor(0xff, 0x8a, 0x80);
}

} // namespace

TranslationOverlay::TranslationOverlay(const QRect& region, const QImage& picture)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint)
    , m_region(region)
    , m_picture(picture)
    , m_background(sampleBackground(picture))
    , m_textColour(textColourOn(m_background)) {
    setObjectName(QStringLiteral("translationOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing it must never end a program whose main window is hidden.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A Wayland compositor places windows itself: only a full-screen window
    // reaches the region, and it shows the desktop around the box.
    m_fullScreen = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // Translucent placed windows too: XWayland draws a window's whole
    // rectangle whatever its shape, so the corner beside the bar shows the
    // desktop only through a transparent pixel.
    setAttribute(Qt::WA_TranslucentBackground);
    buildBar();

    m_spin.setInterval(spinMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update(busyMark());
    });
    m_spin.start();
    m_grabRetry.setSingleShot(true);
    connect(&m_grabRetry, &QTimer::timeout, this, &TranslationOverlay::takeInput);
    openOverlays().append(this);
    relayout();
}

TranslationOverlay::~TranslationOverlay() {
    openOverlays().removeAll(this);
}

void TranslationOverlay::buildBar() {
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("overlayBar"));
    m_bar->setAutoFillBackground(true);
    m_bar->setStyleSheet(QStringLiteral(
        "#overlayBar { background: #2b2b2b; }"
        "QPushButton { color: #f2f2f2; background: transparent; border: none; padding: 4px 8px; }"
        "QPushButton:hover { background: #3d3d3d; }"
        "QPushButton:disabled { color: #808080; }"));
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, m_bar);
        b->setObjectName(QLatin1String(name));
        // Keys belong to the overlay (Esc), not to a focused button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("label", text);
        layout->addWidget(b);
        return b;
    };
    m_copyTranslation = button("copyTranslation", QStringLiteral("复制译文"));
    m_copyOriginal = button("copyOriginal", QStringLiteral("复制原文"));
    m_toggle = button("toggleText", QStringLiteral("原文"));
    m_pin = button("pin", QStringLiteral("固定"));
    m_pin->setToolTip(QStringLiteral("保持在其他窗口之上，直到关闭"));
    connect(m_copyTranslation, &QPushButton::clicked, this,
            [this] { copy(m_copyTranslation, m_translation); });
    connect(m_copyOriginal, &QPushButton::clicked, this,
            [this] { copy(m_copyOriginal, m_original); });
    connect(m_toggle, &QPushButton::clicked, this, [this] { showOriginalText(!m_showOriginal); });
    connect(m_pin, &QPushButton::clicked, this, &TranslationOverlay::pin);
    updateBar();
}

void TranslationOverlay::updateBar() {
    m_copyTranslation->setEnabled(m_state == State::translated);
    m_copyOriginal->setEnabled(!m_original.isEmpty());
    m_toggle->setEnabled(m_state == State::translated);
    m_toggle->setText(m_showOriginal ? QStringLiteral("译文") : QStringLiteral("原文"));
}

void TranslationOverlay::present() {
    const QList<TranslationOverlay*> others = openOverlays();
    for (TranslationOverlay* other : others)
        if (other != this && !other->m_pinned)
            other->close();
    relayout();
    if (m_fullScreen) {
        QScreen* screen = screenFor(m_region);
        // A compositor shows nothing beneath a full-screen window: the
        // screen as it is now goes under the box. Without it (a refused
        // portal) the box still shows, on black.
        if (m_backdrop.isNull())
            m_backdrop = screenSource::forSession()->grab(screen->geometry()).picture;
        winId();
        windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
        showFullScreen();
    } else {
        show();
        raise();
    }
    takeInput();
}

void TranslationOverlay::closeTransient() {
    const QList<TranslationOverlay*> overlays = openOverlays();
    for (TranslationOverlay* overlay : overlays)
        if (!overlay->m_pinned)
            overlay->close();
}

void TranslationOverlay::setOriginal(const QStringList& paragraphs) {
    m_original = paragraphs;
    m_state = State::translating;
    m_originalSize = 0;
    relayout();
    m_originalSize = m_fit.pixelSize;
    updateBar();
}

void TranslationOverlay::setTranslation(const QStringList& paragraphs) {
    m_translation = paragraphs;
    m_state = State::translated;
    m_spin.stop();
    updateBar();
    relayout();
}

void TranslationOverlay::setFailure(const QString& cause) {
    m_failure = cause;
    m_state = State::failed;
    m_spin.stop();
    updateBar();
    relayout();
}

void TranslationOverlay::showOriginalText(bool original) {
    if (m_state != State::translated || original == m_showOriginal)
        return;
    m_showOriginal = original;
    updateBar();
    relayout();
}

void TranslationOverlay::pin() {
    if (m_pinned)
        return;
    m_pinned = true;
    releaseInput();
    m_pin->setText(QStringLiteral("已固定"));
    m_pin->setEnabled(false);
    if (m_fullScreen && isVisible()) {
        // A full-screen window would keep the user from the other programs:
        // a pinned overlay becomes a small window that the desktop places
        // (a fixed size makes tiling desktops float it).
        m_fullScreen = false;
        hide();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowState(Qt::WindowNoState);
        relayout();
        setFixedSize(size());
        show();
    }
}

QStringList TranslationOverlay::shownText() const {
    switch (m_state) {
    case State::recognising:
        return {};
    case State::translating:
        return m_original;
    case State::translated:
        return m_showOriginal ? m_original : m_translation;
    case State::failed:
        return {m_failure};
    }
    return {};
}

QRect TranslationOverlay::boxGeometry() const {
    return m_box.translated(m_origin);
}

void TranslationOverlay::relayout() {
    QScreen* screen = screenFor(m_region);
    const QRect screenRect = screen ? screen->geometry() : m_region;
    // A failure over a region of a few pixels still gets room to be read.
    const QRect area =
        m_state == State::failed
            ? atLeast(m_region, {m_bar->sizeHint().width(), 3 * failureSize}, screenRect)
            : m_region;
    const int padding = paddingFor(area);
    const QStringList text = shownText();
    const int width = std::max(1, area.width() - 2 * padding);
    const int inner = std::max(1, area.height() - 2 * padding);
    int maximum = largestSize;
    if (m_state == State::translated && !m_showOriginal && m_originalSize > 0)
        maximum = m_originalSize; // never larger than the text it replaces
    else if (m_state == State::failed)
        maximum = std::min(failureSize, m_originalSize > 0 ? m_originalSize : failureSize);
    if (text.isEmpty()) {
        m_fit = {0, area.height(), 0};
    } else {
        const FontFit fit =
            fitFont([&](int size) { return paragraphsHeight(text, overlayFont(size), width); },
                    inner, readableSize, maximum);
        m_fit = {fit.pixelSize, fit.height + 2 * padding,
                 paragraphsHeight(text, overlayFont(fit.pixelSize), width)};
    }

    const OverlayGeometry placed =
        placeOverlay(area, m_fit.height, m_bar->sizeHint(), screenRect, m_fullScreen);
    m_origin = placed.window.topLeft();
    m_box = placed.box;
    m_barRect = placed.bar;
    m_bar->setGeometry(m_barRect);
    if (!m_fullScreen) {
        setGeometry(placed.window);
        // Only the box and the bar: the rest of the window shows what is below.
        setMask(QRegion(m_box) + QRegion(m_barRect));
    }
    update();
}

QRect TranslationOverlay::busyMark() const {
    const int inset = 3;
    return QRect(m_box.right() - inset - busySide, m_box.top() + inset, busySide + 1, busySide + 1);
}

void TranslationOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_fullScreen && !m_backdrop.isNull()) {
        painter.drawImage(rect(), m_backdrop);
        painter.fillRect(rect(), QColor(0, 0, 0, 50)); // frozen, as the capture shows it
    }
    painter.fillRect(m_box, m_background);
    if (m_state == State::recognising && !m_picture.isNull()) {
        // Nothing read yet: the region as it was, so the overlay is never
        // blank and nothing jumps.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(m_box.topLeft(), m_region.size()), m_picture);
    }

    const QStringList text = shownText();
    if (!text.isEmpty()) {
        QColor pen = m_state == State::failed ? failureColourOn(m_background) : m_textColour;
        if (m_state == State::translating)
            pen.setAlpha(110); // dimmed: this is not the answer yet
        painter.setPen(pen);
        const int padding = paddingFor(m_region);
        QRect inner = m_box.adjusted(padding, padding, -padding, -padding);
        // Text that leaves room sits in the middle, as a line in a box does.
        inner.setTop(inner.top() + std::max(0, (inner.height() - m_fit.textHeight) / 2));
        drawParagraphs(painter, text, overlayFont(m_fit.pixelSize), inner);
    }

    if (m_state == State::recognising || m_state == State::translating) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF mark = QRectF(busyMark()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(m_background, 4.0));
        painter.drawEllipse(mark);
        painter.setPen(QPen(frameColour, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(mark, -m_spinAngle * 16, 270 * 16);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // A thin frame tells the overlay from the screen under it.
    painter.setPen(QPen(frameColour, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_box.adjusted(0, 0, -1, -1));
}

void TranslationOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    const bool inside = m_box.contains(event->pos()) || m_barRect.contains(event->pos());
    if (!inside) {
        // Only a held pointer or a full-screen window sees clicks outside.
        if (!m_pinned)
            close();
        return;
    }
    // A pinned overlay holds no keyboard: a click in it takes the focus,
    // so that Esc closes it.
    if (m_pinned)
        activateWindow();
}

void TranslationOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void TranslationOverlay::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        m_closing = true;
        m_spin.stop();
        m_grabRetry.stop();
        releaseInput();
        if (m_state == State::recognising || m_state == State::translating)
            emit cancelRequested();
        emit closed();
    }
    event->accept();
}

void TranslationOverlay::takeInput() {
    if (m_pinned || m_closing || m_fullScreen)
        return;
    // Held like a menu: every click comes here, so one outside closes it.
    // The grab is the window's, so the buttons still get their clicks.
    QWindow* window = windowHandle();
    const bool grabbed = window && window->isExposed() && window->setKeyboardGrabEnabled(true) &&
                         window->setMouseGrabEnabled(true);
    if (!grabbed && ++m_grabAttempts < grabAttemptsMax) {
        m_grabRetry.start(grabRetryMs);
        return;
    }
    // Qt hands keys to the window it thinks has the focus; as Qt's keyboard
    // grabber the overlay gets them without taking it.
    grabKeyboard();
}

void TranslationOverlay::releaseInput() {
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    if (QWindow* window = windowHandle())
        window->setMouseGrabEnabled(false);
}

void TranslationOverlay::copy(QPushButton* button, const QStringList& paragraphs) {
    QGuiApplication::clipboard()->setText(paragraphs.join(QLatin1Char('\n')));
    button->setText(QStringLiteral("已复制"));
    QTimer::singleShot(1200, button,
                       [button] { button->setText(button->property("label").toString()); });
}

} // namespace overlay
