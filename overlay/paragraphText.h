#pragma once

#include <QFont>
#include <QStringList>

class QPainter;
class QRect;

namespace overlay {

// The font families for text of both scripts, from what the desktop has: its
// own general family for Latin text, then a Chinese family, preferring the
// common sans ones, so Chinese never falls to a Japanese or a serif face.
QStringList overlayFamilies(const QString& generalFamily, const QStringList& chineseFamilies);
// The same, asked of this desktop's font database.
QFont overlayFont(int pixelSize);

// Paragraphs wrapped in a fixed width, a small gap between paragraphs; long
// words break anywhere rather than run out of the box.
int paragraphsHeight(const QStringList& paragraphs, const QFont& font, int width);
// Draws them from the top of `box` in the painter's pen; what lies below the
// box is not drawn.
void drawParagraphs(QPainter& painter, const QStringList& paragraphs, const QFont& font,
                    const QRect& box);

} // namespace overlay
