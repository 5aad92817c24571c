#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace testSupport {

// Fonts Debian ships for screen text (fonts-wqy-microhei, fonts-dejavu-core).
inline const QString chineseFont = QStringLiteral("WenQuanYi Micro Hei");
inline const QString latinFont = QStringLiteral("DejaVu Sans");

// Two lines each of Chinese and of English screen text.
inline const QStringList chineseSample{QStringLiteral("今天天气很好，我们去公园散步。"),
                                       QStringLiteral("设置已保存到配置文件中")};
inline const QStringList englishSample{
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Settings saved to the configuration file.")};

// A picture of one colour: nothing to read.
inline QImage blank(int width, int height, QColor colour = Qt::white) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Lines of black screen text on white, as a screenshot of them would look.
// Needs a QGuiApplication (fonts).
inline QImage textPicture(const QStringList& lines, const QString& family, int pixelSize,
                          int minimumWidth = 0) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const int margin = pixelSize;
    int width = minimumWidth;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line) + 2 * margin);
    QImage picture(width, int(lines.size()) * metrics.lineSpacing() + 2 * margin,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int baseline = margin + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(margin, baseline, line);
        baseline += metrics.lineSpacing();
    }
    return picture;
}

// Columns set top to bottom, the first on the right, one character a cell,
// as a page of vertical Chinese or Japanese.
inline QImage columnsPicture(const QStringList& columns, int pixelSize) {
    QFont font(chineseFont);
    font.setPixelSize(pixelSize);
    const int cell = pixelSize * 11 / 10;
    const int pitch = pixelSize * 18 / 10;
    int longest = 0;
    for (const QString& column : columns)
        longest = std::max(longest, int(column.size()));
    QImage picture(int(columns.size()) * pitch + 2 * pixelSize, longest * cell + 2 * pixelSize,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int c = 0; c < columns.size(); ++c) {
        const int x = picture.width() - pixelSize - (c + 1) * pitch + (pitch - pixelSize) / 2;
        for (int i = 0; i < columns[c].size(); ++i)
            painter.drawText(QRect(x, pixelSize + i * cell, pixelSize, cell), Qt::AlignCenter,
                             columns[c].mid(i, 1));
    }
    return picture;
}

// The picture cut down to its ink (what differs from its top left pixel)
// with `margin` pixels around it, as a user drags tight around text.
inline QImage inkCrop(const QImage& picture, int margin) {
    const QRgb background = picture.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return picture.copy(ink.adjusted(-margin, -margin, margin, margin));
}

} // namespace testSupport
