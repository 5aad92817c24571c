#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace overlay {

// The font families for text of both scripts, from what the desktop has: its
// own general family for Latin text, then a Chinese family, preferring the
// common sans ones, so Chinese never falls to a Japanese or a serif face.
QStringList overlayFamilies(const QString& generalFamily, const QStringList& chineseFamilies);
// The same, asked of this desktop's font database.
QFont overlayFont(int pixelSize);

// Paragraphs wrapped in a fixed width, a small gap between paragraphs; long
// words break anywhere rather than run out of the box. Laid out once, then
// measured, drawn and asked which character lies under a point as often as
// the window needs. Positions count in the paragraphs joined by line breaks.
class LaidOutText {
public:
    LaidOutText();
    LaidOutText(const QStringList& paragraphs, const QFont& font, int width);
    ~LaidOutText();
    LaidOutText(LaidOutText&&) noexcept;
    LaidOutText& operator=(LaidOutText&&) noexcept;

    int height() const { return m_height; }
    int width() const { return m_width; } // of its widest line
    QString text() const { return m_text; }
    // The position nearest to `point` (relative to the text's top left).
    int positionAt(const QPoint& point) const;
    // Draws the lines from `topLeft` down to `clipHeight` that cross
    // `exposed` (all of them for a null one), the characters from
    // `selectionStart` to `selectionEnd` in the selection's colours.
    void draw(QPainter& painter, const QPoint& topLeft, int clipHeight, int selectionStart = 0,
              int selectionEnd = 0, const QColor& selectionGround = QColor(),
              const QColor& selectionInk = QColor(), const QRect& exposed = QRect()) const;

private:
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<int> m_starts; // of each paragraph in m_text
    QString m_text;
    int m_height = 0;
    int m_width = 0;
};

// The word (or the run of other characters) of `text` around `position`.
std::pair<int, int> wordAround(const QString& text, int position);

int paragraphsHeight(const QStringList& paragraphs, const QFont& font, int width);
// Draws them from the top of `box` in the painter's pen; what lies below the
// box is not drawn.
void drawParagraphs(QPainter& painter, const QStringList& paragraphs, const QFont& font,
                    const QRect& box);

} // namespace overlay
