/*
 * Chooses fonts for mixed Latin and Chinese text, and measures and draws wrapped paragraphs.
 * Measuring and drawing both go through layOut, so a height from paragraphsHeight matches what
 * drawParagraphs paints for the same font and width. Line positions count from the top of the
 * first paragraph, which lets drawing use one origin for every line.
 */
#include "overlay/paragraphText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QTextLayout>

#include <cmath>
#include <functional>

namespace overlay {

namespace {

const QStringList preferredChinese = {
    QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("Source Han Sans SC"),
    QStringLiteral("Source Han Sans CN"), QStringLiteral("WenQuanYi Micro Hei"),
    QStringLiteral("WenQuanYi Zen Hei"),  QStringLiteral("Droid Sans Fallback"),
    QStringLiteral("Noto Serif CJK SC"),  QStringLiteral("AR PL UMing CN"),
};

// Lays out each paragraph and hands every line, placed, to `visit`; returns
// the height of the whole.
qreal layOut(const QStringList& paragraphs, const QFont& font, int width,
             const std::function<void(const QTextLayout&, const QTextLine&)>& visit) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A font 20 pixels high gives a gap of 8; it is added between paragraphs only, not before the
    // first or after the last.
    const qreal gap = std::round(QFontMetricsF(font).height() * 0.4);
    qreal y = 0;
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            y += gap;
        QTextLayout layout(paragraphs.at(i), font);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the height is read, since it decides what the line
            // holds.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // Visited only after endLayout(), when the lines are final. The layout dies with this pass
        // of the loop, so visit must not keep references to it.
        if (visit)
            for (int l = 0; l < layout.lineCount(); ++l)
                visit(layout, layout.lineAt(l));
    }
    return y;
}

} // namespace

QStringList overlayFamilies(const QString& generalFamily, const QStringList& chineseFamilies) {
    QStringList families;
    if (!generalFamily.isEmpty())
        families << generalFamily;
    QString chinese;
    // The order of the list decides, not the order the desktop reports; with none of them
    // installed, the first reported Chinese family is used.
    for (const QString& wanted : preferredChinese)
        if (chineseFamilies.contains(wanted, Qt::CaseInsensitive)) {
            chinese = wanted;
            break;
        }
    if (chinese.isEmpty() && !chineseFamilies.isEmpty())
        chinese = chineseFamilies.first();
    if (!chinese.isEmpty() && !families.contains(chinese, Qt::CaseInsensitive))
        families << chinese;
    return families;
}

QFont overlayFont(int pixelSize) {
    // Worked out once, on the first call; fonts installed later are not picked up while the
    // program runs.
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

int paragraphsHeight(const QStringList& paragraphs, const QFont& font, int width) {
    // Rounded up, so a box of this height does not cut the last line by a fraction of a pixel.
    return int(std::ceil(layOut(paragraphs, font, width, nullptr)));
}

void drawParagraphs(QPainter& painter, const QStringList& paragraphs, const QFont& font,
                    const QRect& box) {
    painter.save();
    painter.setClipRect(box);
    layOut(paragraphs, font, box.width(), [&](const QTextLayout&, const QTextLine& line) {
        // Lines starting below the box are skipped; one that straddles its bottom edge is drawn
        // and cut by the clip.
        if (line.y() < box.height())
            line.draw(&painter, box.topLeft());
    });
    painter.restore();
}

} // namespace overlay
