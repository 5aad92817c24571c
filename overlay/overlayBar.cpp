/*
 * Builds the overlay's row of flat buttons behind a grip, then changes their labels, enabled
 * states and checked state as it is told. The constructor connects no signals, so what a click
 * does is up to whoever takes the buttons through the accessors. The bar keeps no copy of the
 * overlay's state: showState receives it whole and writes it to the buttons. flashCopied relies on
 * the label the constructor stores on each button.
 */
#include "overlay/overlayBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace overlay {

namespace {

constexpr int copiedMs = 1200;

const QString copied = QStringLiteral("已复制");
const QString showOriginal = QStringLiteral("原文");
const QString showTranslation = QStringLiteral("译文");
const QString pinTip = QStringLiteral("保持在其他窗口之上，点击别处也不关闭");
const QString unpinTip = QStringLiteral("取消固定：点击别处时关闭");

} // namespace

OverlayBar::OverlayBar(QWidget* parent)
    : QWidget(parent) {
    // The style sheet's #overlayBar selector matches this name; without it the dark ground is
    // lost.
    setObjectName(QStringLiteral("overlayBar"));
    setAutoFillBackground(true);
    setCursor(Qt::SizeAllCursor); // between the buttons the row moves the overlay
    // Lengths in em: the row grows with the desktop's font and scale.
    setStyleSheet(
        QStringLiteral("#overlayBar { background: #2b2b2b; }"
                       "QPushButton { color: #f2f2f2; background: transparent; border: none;"
                       "  padding: 0.25em 0.6em; }"
                       "QPushButton:hover { background: #3d3d3d; }"
                       "QPushButton:checked { background: #0a5a8c; }"
                       "QPushButton:disabled { color: #808080; }"));
    auto* layout = new QHBoxLayout(this);
    // An eighth of the font's height, 2 for a height of 16; the floor of 1 keeps a gap under very
    // small fonts.
    const int gap = std::max(1, fontMetrics().height() / 8);
    layout->setContentsMargins(gap, gap, gap, gap);
    layout->setSpacing(gap);
    // A handle to take hold of; presses on it reach the overlay.
    auto* grip = new QLabel(QStringLiteral("⠿"), this);
    grip->setObjectName(QStringLiteral("grip"));
    grip->setAccessibleName(QStringLiteral("拖动可移动"));
    grip->setStyleSheet(QStringLiteral("color: #a0a0a0; padding: 0 0.3em;"));
    grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(grip);
    auto button = [&](const char* name, const QString& text, const QStringList& others) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Keys belong to the overlay (Esc, Ctrl+C), not to a focused button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        // The label flashCopied goes back to. showState changes only the toggle's text, not this
        // property, so flashing suits buttons whose label is fixed.
        b->setProperty("label", text);
        int widest = b->sizeHint().width();
        for (const QString& other : others) {
            // sizeHint measures the current text, so each alternative has to be set in turn.
            b->setText(other);
            widest = std::max(widest, b->sizeHint().width());
        }
        b->setText(text);
        b->setMinimumWidth(widest);
        layout->addWidget(b);
        return b;
    };
    m_copyTranslation = button("copyTranslation", QStringLiteral("复制译文"), {copied});
    m_copyOriginal = button("copyOriginal", QStringLiteral("复制原文"), {copied});
    m_toggle = button("toggleText", showOriginal, {showTranslation});
    m_pin = button("pin", QStringLiteral("固定"), {});
    m_pin->setCheckable(true);
    m_pin->setToolTip(pinTip);
    m_close = button("close", QStringLiteral("✕"), {});
    m_close->setToolTip(QStringLiteral("关闭（Esc）"));
}

void OverlayBar::showState(bool translated, bool hasOriginal, bool showsOriginal, bool pinned) {
    m_copyTranslation->setEnabled(translated);
    m_copyOriginal->setEnabled(hasOriginal);
    m_toggle->setEnabled(translated);
    // The toggle names the text a press would bring, not the one on display.
    m_toggle->setText(showsOriginal ? showTranslation : showOriginal);
    // setChecked does not emit clicked, so a handler of that signal is not run again from here.
    m_pin->setChecked(pinned);
    m_pin->setToolTip(pinned ? unpinTip : pinTip);
}

void OverlayBar::flashCopied(QPushButton* button) {
    button->setText(copied);
    // The button is also the timer's context: if it is destroyed within the 1200 ms, the lambda is
    // not run on a dangling pointer.
    QTimer::singleShot(copiedMs, button,
                       [button] { button->setText(button->property("label").toString()); });
}

} // namespace overlay

namespace overlay {

// A QWidget subclass draws its style sheet's ground only when asked to.
void OverlayBar::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

} // namespace overlay
