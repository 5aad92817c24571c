#pragma once

#include <QSize>

class QWidget;

// Window and widget sizes in the desktop's text rather than in pixels, so
// they keep their proportions at any font size and scale (a desktop at
// Xft.dpi 144 enlarges the text alone).
namespace textMeasure {

// `columns` average characters wide and `lines` lines high, in `widget`'s font.
QSize textBlock(const QWidget* widget, qreal columns, qreal lines);
int lines(const QWidget* widget, qreal count);
int columns(const QWidget* widget, qreal count);

} // namespace textMeasure
