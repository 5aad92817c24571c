#pragma once

#include "engines/lineList.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

// The arithmetic around the PP-OCR networks, free of any run time: the DB
// detector's post-processing, the recogniser's CTC decoding and the order of
// the lines read.
namespace ppocrText {

// Detection reads the picture at detectionScale() in overlapping tiles, so
// that neither a wide nor a huge picture is shrunk until its text is gone and
// one run of the detector never needs more than a tile's memory.
constexpr int detectionTileSide = 1280;
// More than a line of large screen text, so every line lies whole in a tile.
constexpr int detectionTileOverlap = 128;
// Pictures beyond this many pixels are scaled down to it (the largest
// accepted picture, 50 million pixels, to 0.57), which keeps 16 px text legible.
constexpr double detectionPixelBudget = 16e6;
double detectionScale(const QSize& size);

// Tiles covering a picture of `size`, left to right, top to bottom, each at
// most detectionTileSide a side, neighbours overlapping by detectionTileOverlap.
QVector<QRect> detectionTiles(const QSize& size);

// The detector's input size for a tile of `size`: sides rounded to
// multiples of 32, at least 32.
QSize detectionSize(const QSize& size);

// Boxes found in different tiles that overlap and share a row are one line
// cut by a tile's edge (or seen twice in the overlap): acrossTiles() groups
// them (indices into `boxes`), joinAcrossTiles() gives each group's union.
// `tile` gives each box's tile. Boxes of one tile stay as found.
QVector<QVector<int>> acrossTiles(const QVector<QRect>& boxes, const QVector<int>& tile);
QVector<QRect> joinAcrossTiles(const QVector<QRect>& boxes, const QVector<int>& tile);

// The detector's probability map, one value per pixel of its input, row by row.
struct ProbabilityMap {
    const float* values;
    int width;
    int height;
};

// A text line's box, turned by `angle` degrees (clockwise, as on screen)
// about its centre: `size` lies along the line and across it.
struct LineBox {
    QPointF centre;
    QSizeF size;
    double angle = 0;
    // The axis-aligned rectangle that holds it.
    QRect bounds() const;
    static LineBox of(const QRect& rect);
};

// Lines tilted more than this are not straightened: their boxes stay upright.
constexpr double straightenLimit = 15;

// The lines' common tilt: the median of the tilted boxes' angles when at
// least half the boxes are tilted (short lines show none), else 0.
double commonTilt(const QVector<LineBox>& boxes);

// Where `box` lies in the picture turned level by `tilt` degrees (an upright
// box's own size solved for): tilted lines that share a row share it there.
QRect levelPlace(const LineBox& box, double tilt);

// One box around pieces of one line: their minimum-area rectangle, upright
// unless it is tilted as lineBoxes() keeps boxes tilted.
LineBox enclosing(const QVector<LineBox>& boxes);

// Text-line boxes in map coordinates: the map binarised at 0.3, one box per
// connected region whose mean probability over its own pixels reaches 0.6.
// The box is the region's minimum-area rectangle (upright for regions too
// short to show a direction, or tilted beyond straightenLimit), grown by the
// DB unclip ratio 1.5 (the detector was trained on lines shrunk by as much).
// Regions too thin to be text are dropped.
QVector<LineBox> lineBoxes(const ProbabilityMap& map);

// lineBoxes()' bounds, clipped to the map.
QVector<QRect> textBoxes(const ProbabilityMap& map);

// Whether `c` is a letter or digit outside the CJK blocks (Latin, Greek,
// Cyrillic, digits): the characters between which a word space can fall.
bool isLatin(QChar c);

// Whether a word space can fall between `before` and `after` in Latin text:
// between letters or digits, after . , : ; ! ? ) > and before ( <.
bool spaceMayFall(QChar before, QChar after);

// Latin spacing, in CTC steps from one character to the next within a word
// (one step per 8 recogniser pixels). Wider than spaceKeptSpacing the
// recogniser loses word spaces; a line read outside the band is read again
// at the width that brings it to wantedSpacing.
constexpr double spaceKeptSpacing = 2.6;
constexpr double crampedSpacing = 1.8;
constexpr double wantedSpacing = 2.3;
// Between two Latin characters, a blank whose space score reaches this is a
// space the recogniser ranked second.
constexpr float softSpaceScore = 0.1f;

// Where to cut a line too wide for one reading into pieces at most `span`
// columns wide: in the middle of the widest run of blank columns in the later
// half of each piece (a word gap rather than the gap between two letters),
// else at the span. `blank` says which columns of the line carry no ink.
// Each cut starts the next piece.
QVector<int> lineCuts(const QVector<bool>& blank, int span);

// The recogniser's answer for one line: `steps` rows of `classes` scores.
struct Reading {
    QString text;
    float confidence = 0;    // mean score of the characters kept, 0 if none
    double latinSpacing = 0; // mean steps between Latin neighbours; 0 below three pairs
};

// Greedy CTC: the best class per step, repeats merged, class 0 (the blank)
// dropped; class k reads keys[k - 1], and the class after the last key is the
// space. A space also goes where spaceMayFall() between two characters and a
// blank between them gave the space at least `softSpace`.
Reading ctcRead(const float* scores, int steps, int classes, const QStringList& keys,
                float softSpace = softSpaceScore);

// The width to read a line at again, from the width it was read at and the
// spacing read there; 0 when the spacing is inside the band (or unknown).
int rereadWidth(int width, double latinSpacing);

// Lines of one size (heights within sizeSpread of the group's smallest) share
// a font as a rule, and with it the width they want to be read at: a few of
// them are read first and the rest at the width those asked for, rather than
// every line twice.
constexpr double sizeSpread = 1.15;
// Indices of `heights` in such groups, smallest heights first.
QVector<QVector<int>> sizeGroups(const QVector<int>& heights);

// The factor by which lines of a group want their width changed, from the
// Latin spacing read in some of them at their natural width: what brings
// their median spacing to wantedSpacing. 1 when that median is inside the
// band, when fewer than half of them had Latin spacing to measure, or when
// their spacings spread wider than spacingAgreement of the median (a
// terminal's lines agree, a dialog's labels and values need not).
constexpr double spacingAgreement = 0.25;
double widthFactor(const QVector<double>& spacings);

// One line read, where it was found.
struct Line {
    QRect box;
    QString text;
    float confidence = 0;
    // A column (engines/verticalText.h), read top to bottom.
    bool vertical = false;
    // Found by the detector but not read: the recogniser could not place its
    // ink (a script it does not know). Its text is empty.
    bool unread = false;
    // Set by inReadingOrder(): the line's block and the pieces it joined.
    int block = -1;
    QVector<TextCell> cells{};
};

// Lines in reading order (engines/readingOrder.h: blocks, prose columns one
// after the other); boxes that share a row left to right, joined into one
// line: directly where they nearly touch, with a space across a wider gap. A
// joined line's box holds its pieces and its confidence is theirs weighted by
// their characters; its cells are the pieces, and its block the number of
// its block among those that gave lines. With a `tilt` (degrees, as LineBox::angle) the layout is
// judged in the picture turned level; the boxes stay the picture's.
QVector<Line> inReadingOrder(QVector<Line> lines, double tilt = 0);

} // namespace ppocrText
