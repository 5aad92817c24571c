/*
 * Chooses the overlay's fonts and turns paragraphs into wrapped lines that can be measured,
 * hit-tested and painted. The constructor of LaidOutText does all the layout for one font and
 * width; the other methods only read its result. Positions count characters in the paragraphs
 * joined by single newlines, and m_starts, parallel to m_layouts, converts between them and
 * positions inside a paragraph. Those from positionAt and wordAround can therefore go straight to
 * draw as a selection.
 */
#include "overlay/paragraphText.h"

#include "core/unbrokenRuns.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace overlay {

namespace {

// In order of preference: the first one installed wins, whatever order the font database lists
// them in.
const QStringList preferredChinese = {
    QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("Source Han Sans SC"),
    QStringLiteral("Source Han Sans CN"), QStringLiteral("WenQuanYi Micro Hei"),
    QStringLiteral("WenQuanYi Zen Hei"),  QStringLiteral("Droid Sans Fallback"),
    QStringLiteral("Noto Serif CJK SC"),  QStringLiteral("AR PL UMing CN"),
};

} // namespace

// Gives at most two families, the general one first so that the Chinese one only fills in glyphs
// it lacks. Empty input on both sides gives an empty list.
QStringList overlayFamilies(const QString& generalFamily, const QStringList& chineseFamilies) {
    QStringList families;
    if (!generalFamily.isEmpty())
        families << generalFamily;
    QString chinese;
    for (const QString& wanted : preferredChinese)
        if (chineseFamilies.contains(wanted, Qt::CaseInsensitive)) {
            chinese = wanted;
            break;
        }
    // None of the preferred fonts is installed, so take the first that the caller lists as
    // Chinese.
    if (chinese.isEmpty() && !chineseFamilies.isEmpty())
        chinese = chineseFamilies.first();
    if (!chinese.isEmpty() && !families.contains(chinese, Qt::CaseInsensitive))
        families << chinese;
    return families;
}

QFont overlayFont(int pixelSize) {
    // Looked up once, on the first call, since listing families is slow; fonts installed later are
    // not noticed. The application object must exist by then, as QFontDatabase needs it.
    static const QStringList families = [] {
        const QFontDatabase database;
        const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return overlayFamilies(general, database.families(QFontDatabase::SimplifiedChinese));
    }();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;
LaidOutText::LaidOutText(LaidOutText&&) noexcept = default;
LaidOutText& LaidOutText::operator=(LaidOutText&&) noexcept = default;

LaidOutText::LaidOutText(const QStringList& paragraphs, const QFont& font, int width)
    : m_text(paragraphs.join(QLatin1Char('\n'))) {
    QTextOption option;
    // Stands only between paragraphs: with a font height of 20 it is 8, so three paragraphs gain
    // 16 in all.
    const qreal gap = std::round(QFontMetricsF(font).height() * 0.4);
    qreal y = 0;
    int start = 0;
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            y += gap;
        auto layout = std::make_unique<QTextLayout>(paragraphs.at(i), font);
        // A long unbroken run wrapped at words costs time quadratic in its length.
        option.setWrapMode(unbrokenRuns::hasLong(paragraphs.at(i))
                               ? QTextOption::WrapAnywhere
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The width decides where the line breaks, so it must be set before the height and
            // natural width are read.
            line.setLineWidth(width);
            // y runs on across paragraphs, so all layouts share one origin and draw can give each
            // the same topLeft.
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The widest line's text, which can be less than the width given for wrapping.
            m_width = std::max(m_width, int(std::ceil(line.naturalTextWidth())));
        }
        layout->endLayout();
        m_layouts.push_back(std::move(layout));
        m_starts.push_back(start);
        // One more for the joining newline: "ab" and "cde" start at 0 and 3 in "ab\ncde".
        start += paragraphs.at(i).size() + 1;
    }
    m_height = int(std::ceil(y));
}

// Takes a point relative to the text's top left corner. Above the text gives 0, below the last
// line the end of the text.
int LaidOutText::positionAt(const QPoint& point) const {
    if (m_layouts.empty() || point.y() < 0)
        return 0;
    for (size_t i = 0; i < m_layouts.size(); ++i) {
        const QTextLayout& layout = *m_layouts[i];
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            // Above this line's bottom: this line (the gap before a paragraph
            // belongs to it).
            if (point.y() < line.rect().bottom())
                return m_starts[i] + line.xToCursor(point.x());
        }
    }
    return int(m_text.size());
}

std::pair<int, int> wordAround(const QString& text, int position) {
    const int size = int(text.size());
    if (size == 0)
        return {0, 0};
    // A position at the very end counts as the last character: in "ab cd", 5 becomes 4 and gives
    // {3, 5}, the end being exclusive.
    position = std::clamp(position, 0, size - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(position);
    const int start = words.isAtBoundary() ? position : words.toPreviousBoundary();
    words.setPosition(position);
    const int end = words.toNextBoundary();
    return {std::max(0, start), end < 0 ? size : end};
}

void LaidOutText::draw(QPainter& painter, const QPoint& topLeft, int clipHeight, int selectionStart,
                       int selectionEnd, const QColor& selectionGround, const QColor& selectionInk,
                       const QRect& exposed) const {
    // The width is in effect unlimited; only the height cuts the text off.
    QRectF clip(topLeft, QSizeF(1e6, clipHeight));
    // A long text has thousands of lines: those outside the repainted part
    // (a spinner's corner, say) are not even shaped.
    if (exposed.isValid())
        clip &= QRectF(exposed);
    if (clip.isEmpty())
        return;
    painter.save();
    // Intersecting keeps whatever clip the painter already had, and restore brings it back.
    painter.setClipRect(clip, Qt::IntersectClip);
    for (size_t i = 0; i < m_layouts.size(); ++i) {
        const QTextLayout& layout = *m_layouts[i];
        QVector<QTextLayout::FormatRange> selections;
        // The selection cut to this paragraph. For 1 to 5 in "ab\ncde", the first paragraph gets 1
        // to 2 and the second 0 to 2. The start must not exceed the end, or nothing is
        // highlighted.
        const int from = std::max(selectionStart - m_starts[i], 0);
        const int to = std::min(selectionEnd - m_starts[i], int(layout.text().size()));
        if (to > from) {
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(selectionGround);
            range.format.setForeground(selectionInk);
            selections << range;
        }
        if (layout.lineCount() && layout.lineAt(0).y() >= clipHeight)
            break; // the rest lies below the box
        layout.draw(&painter, topLeft, selections, clip);
    }
    painter.restore();
}

int paragraphsHeight(const QStringList& paragraphs, const QFont& font, int width) {
    // Does a full layout and drops it, so each size tried while fitting a font costs one.
    return LaidOutText(paragraphs, font, width).height();
}

void drawParagraphs(QPainter& painter, const QStringList& paragraphs, const QFont& font,
                    const QRect& box) {
    // The box's width wraps the text and its height clips it.
    LaidOutText(paragraphs, font, box.width()).draw(painter, box.topLeft(), box.height());
}

} // namespace overlay
