/*
 * Turns fractional counts of characters and lines into whole pixels from the widget's font
 * metrics.
 */
#include "ui/textMeasure.h"

#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace textMeasure {

int columns(const QWidget* widget, qreal count) {
    // Rounded after multiplying: 2.5 columns at 7 pixels give 17.5, hence 18.
    return int(std::lround(count * widget->fontMetrics().averageCharWidth()));
}

int lines(const QWidget* widget, qreal count) {
    return int(std::lround(count * widget->fontMetrics().lineSpacing()));
}

QSize textBlock(const QWidget* widget, qreal columnCount, qreal lineCount) {
    return {columns(widget, columnCount), lines(widget, lineCount)};
}

} // namespace textMeasure
