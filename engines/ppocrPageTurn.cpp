/*
 * Finds the quarter turn a page needs in three steps, each run only if the one before leaves the
 * question open. The boxes' shapes come first: enough of their area must stand. The classifier
 * then judges the tallest lines laid on their side, and only if it does not find them the right
 * way up is the caller's function asked.
 */
#include "engines/ppocrPageTurn.h"

#include "engines/ppocrBoxReading.h"
#include "engines/ppocrDirection.h"
#include "engines/ppocrRecognition.h"
#include "engines/ppocrText.h"
#include "engines/readerPicture.h"

#include <QImage>
#include <QTransform>

#include <algorithm>

namespace ppocrPageTurn {

namespace {

// The classifier judges this many of the longest standing lines, each on its
// first stretch of this many heights: enough to agree, a fraction of a 4K
// page's 600 lines.
constexpr int judgedLines = 16;
constexpr int judgedHeights = 16;

QImage turned(const QImage& picture, int degrees) {
    return picture.transformed(
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height()));
}

} // namespace

double upsideDownWhenLying(ppocrModel::Model& m, const QVector<QImage>& standingLines,
                           ppocrNetwork::RunControl& control) {
    QVector<QImage> lying;
    for (const QImage& line : standingLines) {
        const QImage row = turned(line, 90);
        // Turned clockwise, a line's foot comes to the left, so the stretch kept is its lower end:
        // 20 x 600 becomes 600 x 20, cut to 320 x 20.
        lying.append(
            row.copy(0, 0, std::min(row.width(), judgedHeights * row.height()), row.height()));
    }
    // No lines count as the right way up, and the mean below is spared a division by 0.
    if (lying.isEmpty())
        return 0;
    double sum = 0;
    for (const float p : ppocrDirection::upsideDown(m, lying, control))
        sum += double(p);
    return sum / double(lying.size());
}

Judged turnOf(ppocrModel::Model& m, const QImage& rgb, const QVector<ppocrText::LineBox>& boxes,
              ppocrNetwork::RunControl& control, const std::function<int(const QImage&)>& upright) {
    double area = 0;
    double standingArea = 0;
    QVector<QRect> stood;
    for (const ppocrText::LineBox& box : boxes) {
        const QRect bounds = box.bounds() & rgb.rect();
        const double a = double(bounds.width()) * bounds.height();
        area += a;
        if (bounds.height() > ppocrBoxReading::standing * bounds.width()) {
            standingArea += a;
            stood.append(bounds);
        }
    }
    // The empty test is needed besides the share: with no area at all, 0 < 0.5 * 0 is false.
    // Standing boxes of 400 in a total of 1000 fall short, 500 do not.
    if (stood.isEmpty() || standingArea < standingShare * area)
        return {};
    std::sort(stood.begin(), stood.end(),
              [](const QRect& a, const QRect& b) { return a.height() > b.height(); });
    const QColor background = readerPicture::edgeColour(rgb);
    QVector<QImage> lines;
    for (int i = 0; i < std::min(judgedLines, int(stood.size())); ++i)
        lines.append(
            ppocrRecognition::lineImage(rgb, ppocrText::LineBox::of(stood[i]), background));
    Judged judged;
    // Set before either return below, so the caller can count the classifier's work whatever the
    // turn.
    judged.classified = int(lines.size());
    // True for a mean below one half; 0.5 itself goes on to `upright`.
    if (2 * upsideDownWhenLying(m, lines, control) < 1) {
        judged.turn = 90;
        return judged;
    }
    if (upright) {
        const int turn = upright(rgb);
        // Anything but a quarter turn, 180 included, is taken as 0.
        judged.turn = turn == 90 || turn == 270 ? turn : 0;
    }
    return judged;
}

} // namespace ppocrPageTurn
