#include "overlay/translationOverlay.h"

#include "overlay/backgroundColour.h"
#include "overlay/fontFit.h"
#include "overlay/overlayBar.h"
#include "overlay/overlayGeometry.h"
#include "platform/popupWatch.h"
#include "platform/screenSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace overlay {

namespace {

constexpr int failureSize = 20;
constexpr int busySide = 14;
constexpr int spinMs = 80;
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
    // The program the user reads keeps the keyboard; a click here takes it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true); // the pointer's shape tells text from handle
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
    openOverlays().append(this);
    relayout();
}

TranslationOverlay::~TranslationOverlay() {
    openOverlays().removeAll(this);
}

void TranslationOverlay::buildBar() {
    m_bar = new OverlayBar(this);
    connect(m_bar->copyTranslation(), &QPushButton::clicked, this,
            [this] { copy(m_bar->copyTranslation(), m_translation); });
    connect(m_bar->copyOriginal(), &QPushButton::clicked, this,
            [this] { copy(m_bar->copyOriginal(), m_original); });
    connect(m_bar->toggle(), &QPushButton::clicked, this,
            [this] { showOriginalText(!m_showOriginal); });
    connect(m_bar->pin(), &QPushButton::clicked, this, &TranslationOverlay::setPinned);
    connect(m_bar->closer(), &QPushButton::clicked, this, &QWidget::close);
    updateBar();
}

void TranslationOverlay::updateBar() {
    m_bar->showState(m_state == State::translated, !m_original.isEmpty(), m_showOriginal, m_pinned);
}

void TranslationOverlay::present() {
    const QList<TranslationOverlay*> others = openOverlays();
    for (TranslationOverlay* other : others)
        if (other != this && !other->m_pinned)
            other->close();
    relayout();
    if (m_fullScreen && m_backdrop.isNull()) {
        // A compositor shows nothing beneath a full-screen window: the
        // screen as it is now goes under the box, once the portal has
        // answered. Without it (a refused portal) the box still shows, on
        // black.
        m_backdropSource = screenSource::forSession();
        m_backdropSource->grab(screenFor(m_region)->geometry(),
                               [this](const screenSource::Shot& shot) {
                                   m_backdrop = shot.picture;
                                   showOnScreen();
                               });
        return;
    }
    showOnScreen();
}

void TranslationOverlay::showOnScreen() {
    if (m_closing)
        return;
    if (m_fullScreen) {
        QScreen* screen = screenFor(m_region);
        winId();
        windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
        showFullScreen();
    } else {
        show();
        raise();
    }
    watchOutside(!m_pinned);
    // Where the watch misses presses (the desktop's own windows under
    // XWayland), leaving the overlay after a click in it is the click
    // outside. It cannot take the keyboard sooner: the compositor hands
    // the focus back at once.
    m_closesOnLeaving = !m_fullScreen && (!m_watch || !m_watch->seesEveryPress());
}

void TranslationOverlay::closeTransient() {
    const QList<TranslationOverlay*> overlays = openOverlays();
    for (TranslationOverlay* overlay : overlays)
        if (!overlay->m_pinned)
            overlay->close();
}

void TranslationOverlay::setOriginal(const QStringList& paragraphs) {
    m_places.clear();
    applyOriginal(paragraphs);
}

void TranslationOverlay::applyOriginal(const QStringList& paragraphs) {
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

void TranslationOverlay::setPinned(bool pinned) {
    if (pinned == m_pinned || m_closing)
        return;
    m_pinned = pinned;
    updateBar();
    if (isVisible())
        watchOutside(!pinned);
    if (pinned && m_fullScreen && isVisible()) {
        // A full-screen window would keep the user from the other programs:
        // a pinned overlay becomes a small window that the desktop places
        // (a fixed size makes tiling desktops float it).
        m_fullScreen = false;
        m_placedByDesktop = true;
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

QString TranslationOverlay::selectedText() const {
    const int from = std::min(m_anchor, m_cursor);
    return m_text.text().mid(from, std::max(m_anchor, m_cursor) - from);
}

QRect TranslationOverlay::boxGeometry() const {
    return m_box.translated(m_origin);
}

QRect TranslationOverlay::screenArea() const {
    const QRect area = m_region.translated(m_moved);
    QScreen* screen = screenFor(area);
    return screen ? screen->geometry() : area;
}

void TranslationOverlay::relayout() {
    const QRect screenRect = screenArea();
    QRect area = m_region.translated(m_moved);
    if (m_state == State::failed) // a region of a few pixels still gets room to be read
        area = atLeast(area, {m_bar->sizeHint().width(), 3 * failureSize}, screenRect);
    else if (!m_moved.isNull()) // moved by hand: kept on the screen
        area = atLeast(area, QSize(), screenRect);
    const QStringList text = shownText();
    const QString before = m_text.text();
    m_text = PlacedText();
    m_fills.clear();
    const bool inPlaces = layOutPlaces(area, text);
    if (!inPlaces)
        layOutBox(area, text);

    const OverlayGeometry placed =
        placeOverlay(area, m_fit.height, m_bar->sizeHint(), screenRect, m_fullScreen);
    m_origin = placed.window.topLeft();
    m_box = placed.box;
    m_barRect = placed.bar;
    m_bar->setGeometry(m_barRect);
    // Laid out in the box's coordinates, drawn in the window's.
    m_text.translate(m_box.topLeft());
    for (Fill& fill : m_fills)
        fill.rect.translate(m_box.topLeft());
    if (m_text.text() != before)
        m_anchor = m_cursor = 0; // a selection belongs to the text it was made in
    if (!m_fullScreen) {
        setGeometry(placed.window);
        // Only the box and the bar: the rest of the window shows what is below.
        setMask(QRegion(m_box) + QRegion(m_barRect));
    }
    update();
}

QColor TranslationOverlay::inkOfText() const {
    return m_state == State::failed ? failureColourOn(m_background) : m_textColour;
}

void TranslationOverlay::layOutBox(const QRect& area, const QStringList& text) {
    const int padding = paddingFor(area);
    const int width = std::max(1, area.width() - 2 * padding);
    const int inner = std::max(1, area.height() - 2 * padding);
    int maximum = largestSize;
    if (m_state == State::translated && !m_showOriginal && m_originalSize > 0)
        maximum = m_originalSize; // never larger than the text it replaces
    else if (m_state == State::failed)
        maximum = std::min(failureSize, m_originalSize > 0 ? m_originalSize : failureSize);
    if (text.isEmpty()) {
        m_fit = {0, area.height()};
        return;
    }
    // The size chosen is the last one tried that fits (or the minimum, tried
    // first): its layout is kept rather than made again, which for a long
    // translation is most of the time spent here.
    LaidOutText laid;
    int laidSize = 0;
    const FontFit fit = fitFont(
        [&](int size) {
            LaidOutText tried(text, overlayFont(size), width);
            const int height = tried.height();
            if (height <= inner || size == readableSize) {
                laid = std::move(tried);
                laidSize = size;
            }
            return height;
        },
        inner, readableSize, maximum);
    m_fit = {fit.pixelSize, fit.height + 2 * padding};
    if (laidSize != fit.pixelSize)
        laid = LaidOutText(text, overlayFont(fit.pixelSize), width);
    QRect rect(padding, padding, width, m_fit.height - 2 * padding);
    // Text that leaves room sits in the middle, as a line in a box does.
    rect.setTop(rect.top() + std::max(0, (rect.height() - laid.height()) / 2));
    m_text.add({std::move(laid), rect, inkOfText()});
}

QVector<QRect> TranslationOverlay::textGeometry() const {
    QVector<QRect> rects;
    for (const PlacedText::Part& part : m_text.parts())
        rects << part.rect.translated(m_origin);
    return rects;
}

QRect TranslationOverlay::busyMark() const {
    const int inset = 3;
    return QRect(m_box.right() - inset - busySide, m_box.top() + inset, busySide + 1, busySide + 1);
}

void TranslationOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_fullScreen && !m_backdrop.isNull()) {
        painter.drawImage(rect(), m_backdrop);
        painter.fillRect(rect(), QColor(0, 0, 0, 50)); // frozen, as the capture shows it
    }
    painter.fillRect(m_box, m_background);
    // Nothing read yet: the region as it was, so the overlay is never blank
    // and nothing jumps. Blocks drawn in their places keep it around them.
    if ((m_state == State::recognising || !m_fills.isEmpty()) && !m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(m_box.topLeft(), m_region.size()), m_picture);
    }
    for (const Fill& fill : m_fills)
        painter.fillRect(fill.rect, fill.ground);

    // Dimmed while translating: this is not the answer yet.
    m_text.draw(painter, m_state == State::translating ? 110 : 255, std::min(m_anchor, m_cursor),
                std::max(m_anchor, m_cursor), frameColour, Qt::white, event->rect());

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

void TranslationOverlay::copy(QPushButton* button, const QStringList& paragraphs) {
    QGuiApplication::clipboard()->setText(paragraphs.join(QLatin1Char('\n')));
    m_bar->flashCopied(button);
}

} // namespace overlay
